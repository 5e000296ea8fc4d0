// The rule checks of the report's health panel, one broken field at a time, and
// matches.csv read back as it was written (a baseline folder is read the same way).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/balance/match_row.h"
#include "app/balance/report_pages.h"
#include "tests/common/prefs_test_util.h"

namespace vt::balance {
namespace {

// A match that keeps every rule: level 1 with 100 exp gains 20 (need 115) and reaches
// level 2 with 5; 100 coins less 50 spent plus a tally of 200; a defeat of 20 ranking
// points from 10 stops at 0.
MatchRow Consistent() {
  MatchRow r;
  r.career = 3, r.match = 7, r.bot = "tap:0.5", r.strategy = "greedy";
  r.before = {1, 100, 100, 10, {1, 0, 2, 0, 0, 0}, 1};
  r.after = {2, 5, 250, 0, {2, 0, 2, 0, 0, 0}, 1};
  r.result = "loss", r.seconds = 7.25;
  r.tallyExp = 20, r.tallyRanking = -20, r.tallyDamage = 200, r.tallyCoins = 200;
  r.spent = 50;
  return r;
}

TEST(ReportRules, EachBrokenFieldIsNamedByItsRule) {
  struct Case {
    const char* name;
    std::function<void(MatchRow&)> change;
    std::string rule;
  };
  const Case cases[] = {
      {"consistent", [](MatchRow&) {}, ""},
      {"money below 0", [](MatchRow& r) { r.after.coins = -1; }, "money below 0"},
      {"two levels in one match", [](MatchRow& r) { r.after.level = 3; }, "a level skipped"},
      {"experience left at the level's need", [](MatchRow& r) { r.after.exp = 130; }, "experience at or above its level's need"},
      {"an ability above 25", [](MatchRow& r) { r.after.abilities[4] = 26; }, "an ability outside 0-25"},
      {"an ability below 0", [](MatchRow& r) { r.after.abilities[0] = -1; }, "an ability outside 0-25"},
      {"a coin more than the tallies", [](MatchRow& r) { r.after.coins += 1; }, "a profile that disagrees with its tallies"},
      {"the video's coins not counted", [](MatchRow& r) { r.videoCoins = 400; }, "a profile that disagrees with its tallies"},
      {"the video's coins counted", [](MatchRow& r) { r.videoCoins = 400, r.after.coins += 400; }, ""},
      {"ranking taken below 0", [](MatchRow& r) { r.after.ranking = -10; }, "a profile that disagrees with its tallies"},
      {"the level-up not carried", [](MatchRow& r) { r.after.level = 1, r.after.exp = 120 - 115; }, "a profile that disagrees with its tallies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchRow r = Consistent();
    c.change(r);
    EXPECT_EQ(BrokenRule(r), c.rule);
  }
}

TEST(ReportRules, MatchesCsvReadsBackAsWritten) {
  testing::TempDir dir;
  MatchRow gifted = Consistent();
  gifted.gift = "tiger", gifted.multiplier = 5, gifted.videos = 2, gifted.enemy[4] = 3;
  const std::string lines = MatchesCsvLine(Consistent()) + "\n" + MatchesCsvLine(gifted) + "\n";
  std::ofstream(dir / "matches.csv") << MatchesCsvHeader() << "\n" << lines;
  std::vector<MatchRow> rows;
  std::string error;
  ASSERT_TRUE(ReadMatchesCsv(dir / "matches.csv", rows, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(MatchesCsvLine(rows[0]) + "\n" + MatchesCsvLine(rows[1]) + "\n", lines);

  std::ofstream(dir / "short.csv") << MatchesCsvHeader() << "\n1,2,aim\n";
  EXPECT_FALSE(ReadMatchesCsv(dir / "short.csv", rows, error));
  EXPECT_NE(error.find("short.csv:2"), std::string::npos) << error;
  std::ofstream(dir / "other.csv") << "career,match\n";
  EXPECT_FALSE(ReadMatchesCsv(dir / "other.csv", rows, error)) << "a file of another version";
}

}  // namespace
}  // namespace vt::balance
