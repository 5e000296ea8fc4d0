// The ranking panel over the scripted HTTP client: what each kind of answer shows and
// whether it registers the player, and the rows' name cut and skin pictures.
#include "protocol/answers.h"
#include "tests/menus/shop_fixture.h"

namespace vt::test {
namespace {

// Adds a named local player with points to the shop scene, so the player's own row has something
// to show that does not come from the server's answer.
class RankingTest : public ShopScene {
 protected:
  void SetUp() override {
    ShopScene::SetUp();
    LocalPlayer();
  }
  // Kept apart from SetUp because FreshProfile installs a new store, after which these two values
  // have to be written again.
  static void LocalPlayer() {
    Prefs().SetString("userName", "Me");
    Prefs().SetInt("ranking", 42);
  }
  static PanelRanking& Panel() { return One<PanelRanking>(); }
  // Uses at(), so a row index beyond the panel's list throws instead of reading past the end.
  static PlayerRanking& RowAt(size_t k) { return *Panel().playersRanking.at(k); }
};

// An answer holds rows parted by dashes with fields parted by bars, then an underscore and the
// player's own part, whose position ends at a slash. "Ann|120|base-Bo|95|base_7/1" gives Ann with
// 120, Bo with 95, and position 7. A missing field shows as "-", while a position that is present
// but empty shows as empty text.
TEST_F(RankingTest, AnswersAndWhatTheyShow) {
  // Ok answers normally with the body, Status answers 404 with a body, and Error gives no answer
  // at all.
  enum Kind { Ok, Status, Error };
  struct Case {
    const char* name;
    Kind kind;
    const char* body;
    const char* row0Name;
    const char* row0Points;
    const char* row1Name;
    const char* position;
    bool loading;  // after the answer: never, as no request is in flight any more
    // Being answered is what registers the player, whatever the answer holds: an error page and an
    // empty body count too, and just the connection error does not.
    bool registered;
    // Turns on whether the body holds a dash and not on the HTTP status, so a ranking sent with a
    // 404 is shown and a lone dash counts as a ranking without entries.
    bool failed;  // no ranking came: the line that it could not be reached, and a retry
  } cases[] = {
      {"the example", Ok, "Ann|120|base-Bo|95|base_7/1", "Ann", "120", "Bo", "7", false, true, false},
      {"no dash", Ok, "Ann|120|base", "-", "-", "-", "-", false, true, true},
      {"empty body", Ok, "", "-", "-", "-", "-", false, true, true},
      {"HTTP error page without dash", Status, "<h1>Not found</h1>", "-", "-", "-", "-", false, true, true},
      {"HTTP error status with a ranking", Status, "A|1|base-B|2|base_4/9", "A", "1", "B", "4", false, true, false},
      {"connection error", Error, "", "-", "-", "-", "-", false, false, true},
      {"a lone dash", Ok, "-", "-", "-", "-", "-", false, true, false},
      {"entries short of fields", Ok, "Ann-Bo|5_3/1", "Ann", "-", "Bo", "3", false, true, false},
      {"no player's part", Ok, "A|1|base-B|2|base", "A", "1", "B", "-", false, true, false},
      {"player's part without slash", Ok, "A|1|base-B|2|base_7", "A", "1", "B", "-", false, true, false},
      {"empty position with its field", Ok, "A|1|base-B|2|base_/5", "A", "1", "B", "", false, true, false},
      {"whitespace everywhere", Ok, " A\t|\r\n1 |base -\u00a0B|2|base _ 8 / 1 ", "A", "1", "B", "8", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new store drops the "registered" key left by the row before, which would otherwise make
    // the last check pass for the wrong reason.
    FreshProfile();
    LocalPlayer();
    if (c.kind == Ok) http_->SetOk("ranking", c.body);
    else if (c.kind == Status) http_->SetStatus("ranking", 404, c.body);
    else http_->SetError("ranking");
    Start();
    CanvasController::instance->ShowPanelRanking();
    Frames(3);
    EXPECT_EQ(RowAt(0).playerName->text, c.row0Name);
    EXPECT_EQ(RowAt(0).ranking->text, c.row0Points);
    EXPECT_EQ(RowAt(1).playerName->text, c.row1Name);
    // None of the answers has ten entries, so the tenth row must keep its placeholder.
    EXPECT_EQ(RowAt(9).playerName->text, "-");
    EXPECT_EQ(Panel().youPosition->text, c.position);
    // The player's own name and points come from the preferences, so they are right even when the
    // request fails.
    EXPECT_EQ(Panel().youPlayerRanking->playerName->text, "Me");
    EXPECT_EQ(Panel().youPlayerRanking->ranking->text, "42");
    EXPECT_EQ(Panel().loading->activeInHierarchy(), c.loading);
    EXPECT_EQ(Panel().failed->activeInHierarchy(), c.failed);
    EXPECT_EQ(Prefs().HasKey("registered"), c.registered);
  }
}

// Names are cut to 15 UTF-16 units, not bytes or letters. An emoji takes two units: after 14
// letters it would straddle the cut, so it is dropped whole and 14 letters remain; after 13
// letters it ends exactly at 15 and stays.
TEST_F(RankingTest, RowsCutNamesBeforeASplitPairAndShowKnownSkins) {
  Start();
  struct Case {
    const char* name;
    std::string in;
    std::string shown;
  } cases[] = {
      {"15 units stay", "abcdefghijklmno", "abcdefghijklmno"},
      {"16 units are cut", "abcdefghijklmnop", "abcdefghijklmno"},
      {"pair across the cut goes", "abcdefghijklmn\xF0\x9F\x98\x80z", "abcdefghijklmn"},
      {"pair ending at 15 stays", "abcdefghijklm\xF0\x9F\x98\x80", "abcdefghijklm\xF0\x9F\x98\x80"},
      {"two-byte letters count one unit", "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"
                                          "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1",
       "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"
       "\xC3\xB1\xC3\xB1"},
      {"invalid UTF-8 is replaced", "ab\xFF", "ab\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  PlayerRanking& row = RowAt(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row.SetValues(c.in, "7", "lava");
    EXPECT_EQ(row.playerName->text, c.shown);
    EXPECT_EQ(row.ranking->text, "7");
    // The picture's path is built from the skin's id when the catalogue knows it.
    EXPECT_EQ(row.tank->sprite, "skins/lava");
  }
  // An unknown skin falls back to the base picture and leaves a log line, so a server that knows
  // newer skins does not leave a row without a picture.
  row.SetValues("x", "1", "no-such-skin");
  EXPECT_EQ(row.tank->sprite, "skins/base");
  EXPECT_TRUE(log::Contains("ranking: no skin \"no-such-skin\""));
}

TEST_F(RankingTest, ClosingAbandonsTheRequestAndReopeningSendsANewOne) {
  // The delay keeps the first request in flight while the panel is closed two frames later.
  http_->SetDelay("ranking", 0.5);
  http_->SetOk("ranking", "Ann|120|base-Bo|95|base_7/1");
  Start();
  CanvasController::instance->ShowPanelRanking();
  Frames(2);
  Panel().Close();
  // Runs past the delay, so an answer that was still being listened for would have arrived by now
  // and filled the rows.
  Frames(60);
  EXPECT_FALSE(Prefs().HasKey("registered"));
  EXPECT_EQ(RowAt(0).playerName->text, "-");
  CanvasController::instance->ShowPanelRanking();
  Frames(60);
  // Two requests in all: the abandoned one was really sent, and reopening did not reuse it.
  EXPECT_EQ(TheRecorder().http.size(), 2u);
  EXPECT_EQ(RowAt(0).playerName->text, "Ann");
  EXPECT_TRUE(Prefs().HasKey("registered"));
}

// The id becomes part of a query, so characters with a meaning in a URL must be escaped. Left as
// it is, "a&b=1" would read as a second parameter; it has to arrive as a%26b%3D1. Letters, digits
// and - _ . ~ stay as they are.
TEST(RankingUrl, StoredIdIsEncodedAndTheBaseLosesItsTrailingSlash) {
  struct Case {
    const char* id;
    const char* tail;
  } cases[] = {{"", "/Vortank/ranking.php?userId="},
               {"abc-1_2.3~", "/Vortank/ranking.php?userId=abc-1_2.3~"},
               {"a&b=1", "/Vortank/ranking.php?userId=a%26b%3D1"},
               {"../x#y z", "/Vortank/ranking.php?userId=..%2Fx%23y%20z"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string url = PanelRanking::RankingRequestUrl(c.id);
    // Guards the subtraction below, which is unsigned and would wrap round for a URL shorter than
    // the expected tail.
    ASSERT_GE(url.size(), std::string(c.tail).size());
    // Just the end is compared, because the start is the configured base address.
    EXPECT_EQ(url.substr(url.size() - std::string(c.tail).size()), c.tail);
    // A double slash here would mean that the base kept its trailing slash when the path was
    // joined on.
    EXPECT_EQ(url.find("//Vortank"), std::string::npos);
  }
}

}  // namespace
}  // namespace vt::test
