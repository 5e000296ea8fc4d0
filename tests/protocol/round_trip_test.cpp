// Every writer of the protocol against its reader: what the service sends must read back
// as exactly what it meant, whatever a stored name held.
#include <gtest/gtest.h>

#include "protocol/answers.h"
#include "protocol/endpoints.h"
#include "protocol/text.h"

namespace vt {
namespace {

// Each raw name goes through CleanName, the writer and the parser in turn, and the parser must
// give back the cleaned name, not the raw one.
TEST(RoundTrip, NamesCleanedThenWrittenReadBackAsCleaned) {
  struct Case { const char* name; std::string raw; std::string skin; std::string want; };
  // The limit shows in the pair cases: 13 digits and a two-unit character make 15 units and stay,
  // and the "x" after them is dropped.
  const Case cases[] = {
      {"plain", "Lucas77", "base", "Lucas77"},
      {"separators dropped", "a|b-c_d/e", "red", "abcde"},
      {"whitespace dropped", " Big\tBoss\n\xC2\xA0", "base", "BigBoss"},
      {"controls dropped", "A\x01" "B\x7F" "C\x1B", "base", "ABC"},
      {"invalid UTF-8 replaced", "ab\xFF", "base", "ab\xEF\xBF\xBD"},
      // 14 units, then a character of two: the cut falls before the pair, never inside.
      {"surrogate pair at the cut", "12345678901234\xF0\x9F\x98\x80", "base", "12345678901234"},
      {"pair that fits", "1234567890123\xF0\x9F\x98\x80" "x", "base", "1234567890123\xF0\x9F\x98\x80"},
      {"empty skin", "Ann", "", "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto name = CleanName(c.raw);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.want);
    EXPECT_TRUE(IsAnswerToken(*name)) << "a clean name must travel unchanged";
    const auto read = ParseNameAnswer(WriteNameAnswer(*name, c.skin));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, *name);
    EXPECT_EQ(read->skinId, c.skin);
  }
  // Every character here is one that cleaning drops, so the result must be empty as an optional,
  // not an empty string.
  EXPECT_FALSE(CleanName(" |-_/\x01\t").has_value()) << "nothing left is no name";
}

TEST(RoundTrip, RankingListAndPositionReadBackRowByRow) {
  struct Case {
    const char* name;
    std::vector<RankingEntry> top;
    size_t listRows;   // what the service writes
    size_t panelRows;  // what the game reads
    bool known;        // the player has a position
  };
  // 14 digits and a two-unit character: 16 units, one too many, so the whole pair goes and 14
  // digits remain.
  const std::string pair = "12345678901234\xF0\x9F\x98\x80";
  // The writer's and the reader's row counts differ in one case: a list written with 1 row is read
  // as 10, and the other nine must come out as placeholders.
  const Case cases[] = {
      {"full list, known player", {{"Ann", 900, "gold"}, {"Bob", 800, "base"}, {"Cy", 800, "red"}}, 3, 3, true},
      {"one player still holds a '-'", {{"Ann", 5, "base"}}, 1, 10, true},
      {"no players", {}, 10, 10, false},
      {"fewer entries than rows", {{"Ann", 10, "base"}, {"Bob", 0, "sky"}}, 10, 10, false},
      {"empty skin stays empty", {{"Ann", 10, ""}}, 2, 2, true},
      {"name cut on the game's side", {{"ABCDEFGHIJKLMNOPQ", 1, "base"}}, 2, 2, true},
      {"pair at the cut", {{pair, 1, "base"}}, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position is appended to the list's own body, so the list has to be written first.
    std::string body = WriteRankingList(c.top, c.listRows);
    if (c.known) AppendRankingPosition(body, 4, 321);
    else AppendUnknownPosition(body);
    const RankingAnswer read = ParseRankingAnswer(body, c.panelRows);
    EXPECT_TRUE(read.counted);
    ASSERT_EQ(read.rows.size(), c.panelRows);
    // With two entries and ten rows, rows 0 and 1 must match the entries and rows 2 to 9 the
    // placeholder. Its skin is "base", whereas a real entry's empty skin stays empty.
    for (size_t k = 0; k < c.panelRows; ++k) {
      SCOPED_TRACE(k);
      if (k < c.top.size()) {
        // These names skip CleanName and may be too long, so the expected value is cut here: 17
        // letters read back as the first kNameUnits.
        EXPECT_EQ(read.rows[k].name, CutUtf16(c.top[k].name, kNameUnits));
        EXPECT_EQ(read.rows[k].points, std::to_string(c.top[k].points));
        EXPECT_EQ(read.rows[k].skin, c.top[k].skin);
      } else {
        EXPECT_EQ(read.rows[k].name, "-");
        EXPECT_EQ(read.rows[k].points, "-");
        EXPECT_EQ(read.rows[k].skin, "base");
      }
    }
    EXPECT_EQ(read.positionMissing, !c.known);
    EXPECT_EQ(read.position, c.known ? "4" : "-");
  }
}

TEST(RoundTrip, RequestsCarryTheEncodedIdUnderItsKey) {
  // The id must arrive already encoded: "%26" is kept as it is, not turned into "%2526".
  EXPECT_EQ(RequestUrl("http://h:1", kNamePath, "a%26b"), "http://h:1/Vortank/randomName.php?userId=a%26b");
  // Both trailing slashes of the base give way to the path's single one, and an empty id still
  // leaves its key.
  EXPECT_EQ(RequestUrl("http://h:1//", kRankingPath, ""), "http://h:1/Vortank/ranking.php?userId=");
  EXPECT_EQ(RequestUrl("", kRankingPath, "x"), "/Vortank/ranking.php?userId=x");
}

TEST(RoundTrip, ControlsAreTheC0SetAndDel) {
  for (char32_t cp = 0; cp < 0x20; ++cp) EXPECT_TRUE(IsControl(cp)) << static_cast<int>(cp);
  EXPECT_TRUE(IsControl(0x7F));
  for (char32_t cp : {U' ', U'~', U'\u0080', U'\u00A0', U'\U0001F600'}) EXPECT_FALSE(IsControl(cp));
  // The two bytes of the accented letter must survive. The literals are split because "b" is a hex
  // digit and would otherwise join the escape before it.
  EXPECT_EQ(RemoveControls("a\x01\xC3\xA9\x7F" "b\n"), "a\xC3\xA9" "b");
}

}  // namespace
}  // namespace vt
