// The player's name and id: from the settings into the store, cleaned, never invented.
#include <gtest/gtest.h>

#include "menus/PanelMatch.h"
#include "menus/PlayerIdentity.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

// Checks how a player's name and id are cleaned, stored and put into a request. CleanPlayerName
// and CleanPlayerId return no value when nothing usable remains, and ApplyPlayerIdentity writes
// usable values to the preferences. Each test starts with an empty in-memory store and a cleared
// log, but the global settings are not reset here.
class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    SetPrefs(MakeMemoryStore());
  }
};

// Names are repaired where possible: 17 letters A-Q are cut to the 15 units A-O. One that is blank
// after dropping invisible characters gives no value.
TEST_F(IdentityTest, NamesAreCleanedForTheNameCard) {
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"plain", "Ana", "Ana"},
      {"trimmed", "  Ana Li  ", "Ana Li"},
      {"cut to 15 units", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
      {"controls dropped", "A\x01" "b\n", "Ab"},
      {"invalid UTF-8 replaced", "A\xff", "A\xEF\xBF\xBD"},
      {"blank", "   ", std::nullopt},
      {"right-to-left override dropped", "\u202Egnp.exe", "gnp.exe"},
      {"bidi isolates and zero-width dropped", "A\u2067B\u2069\u200B C\uFEFF", "AB C"},
      {"nothing but zero-width", " \u200B\u200D\u200E ", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanPlayerName(c.in), c.out);
  }
}

// An id is refused rather than repaired, since a shortened or altered one would be a different id:
// 64 characters pass, 65 do not.
TEST_F(IdentityTest, IdsAreTakenWholeOrNotAtAll) {
  EXPECT_EQ(CleanPlayerId("player-42&x=1"), "player-42&x=1");
  EXPECT_EQ(CleanPlayerId(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(CleanPlayerId(std::string(65, 'a')), std::nullopt);
  EXPECT_EQ(CleanPlayerId(""), std::nullopt);
  EXPECT_EQ(CleanPlayerId("a\nb"), std::nullopt);
  EXPECT_EQ(CleanPlayerId("a\xff"), std::nullopt);
}

TEST_F(IdentityTest, SettingsReachTheStoreAndAbsentOnesLeaveItAlone) {
  Settings s;
  ApplyPlayerIdentity(s);
  EXPECT_FALSE(Prefs().HasKey("userName"));
  EXPECT_FALSE(Prefs().HasKey("userId"));

  s.playerName = " Tanker ";
  s.playerId = "id 7";
  ApplyPlayerIdentity(s);
  EXPECT_EQ(Prefs().GetString("userName"), "Tanker");
  EXPECT_EQ(Prefs().GetString("userId"), "id 7");

  log::ClearRecorded();
  ApplyPlayerIdentity(s);
  EXPECT_TRUE(log::Recorded().empty()) << "an unchanged identity writes nothing";

  Settings none;
  ApplyPlayerIdentity(none);
  EXPECT_EQ(Prefs().GetString("userName"), "Tanker") << "the store never forgets a key";

  // The refused id of 100 characters leaves the stored one in place and is logged.
  Settings bad;
  bad.playerId = std::string(100, 'z');
  ApplyPlayerIdentity(bad);
  EXPECT_EQ(Prefs().GetString("userId"), "id 7");
  EXPECT_TRUE(log::Contains("identity: the player id"));
}

// Unescaped, & would begin another parameter and # would end the query, so both travel as %26 and
// %23.
TEST_F(IdentityTest, TheIdCannotRewriteTheNameRequest) {
  MutableSettings().serviceUrl = "http://service.test/";
  EXPECT_EQ(PanelMatch::NameRequestUrl(""), "http://service.test/Vortank/randomName.php?userId=");
  EXPECT_EQ(PanelMatch::NameRequestUrl("a&b=c#d/e f"),
            "http://service.test/Vortank/randomName.php?userId=a%26b%3Dc%23d%2Fe%20f");
  // Restores the defaults, because the changed service address would otherwise reach later tests.
  MutableSettings() = Settings{};
}

}  // namespace
}  // namespace vt
