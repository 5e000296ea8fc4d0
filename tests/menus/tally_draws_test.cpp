// The end panel's draws and bonus over many matches: experience and ranking points span
// exactly their ranges after a win and after a defeat, and the coin bonus starts at the
// first money level.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ProfileKeys.h"
#include "tests/menus/panels_fixture.h"

namespace vt {
namespace {

class TallyDraws : public test::PanelsScene {
 protected:
  // One match's tally from a fresh scene: the experience and ranking points it gave.
  std::pair<int, int> Tally(bool won) {
    Prefs().SetInt(ProfileKeys::PP_PLAYERLEVEL, 1);  // a profile past its first run keeps these
    Prefs().SetInt(ProfileKeys::PP_RANKING, 1000);
    Prefs().SetInt(ProfileKeys::PP_CURRENT_EXP, 0);
    Start();
    // `winner` holds the tank that died.
    Fields f;
    GameManager::instance->Describe(f);
    std::string error;
    EXPECT_TRUE(f.FindField("winner")->set(Value(std::string(won ? "Enemy" : "Player")), error)) << error;
    End().Activate();
    return {Pref(ProfileKeys::PP_CURRENT_EXP), std::abs(Pref(ProfileKeys::PP_RANKING) - 1000)};
  }
};

TEST_F(TallyDraws, ExperienceAndRankingSpanTheirRangesExactly) {
  struct Case {
    bool won;
    int expLow, expHigh, rankLow, rankHigh;  // inclusive
  };
  // 300 draws miss an end of a range of 20 with a chance under 1e-6.
  const Case cases[] = {{true, 35, 49, 30, 49}, {false, 10, 24, 15, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.won ? "won" : "lost");
    int expLow = 1000, expHigh = -1, rankLow = 1000, rankHigh = -1;
    for (int i = 0; i < 300; ++i) {
      const auto [exp, rank] = Tally(c.won);
      expLow = std::min(expLow, exp), expHigh = std::max(expHigh, exp);
      rankLow = std::min(rankLow, rank), rankHigh = std::max(rankHigh, rank);
    }
    EXPECT_EQ(expLow, c.expLow);
    EXPECT_EQ(expHigh, c.expHigh);
    EXPECT_EQ(rankLow, c.rankLow);
    EXPECT_EQ(rankHigh, c.rankHigh);
  }
}

TEST_F(TallyDraws, TheCoinBonusStartsAtTheFirstMoneyLevel) {
  struct Case {
    int level, bonus;
  };
  const Case cases[] = {{0, 0}, {1, 50}, {2, 100}, {25, 1250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "money level " << c.level);
    Prefs().SetInt(ProfileKeys::PP_HABILITY_MONEY, c.level);
    Prefs().SetInt(ProfileKeys::PP_MONEY, 0);
    Tally(false);  // a defeat without damage: the bonus is the whole total
    EXPECT_EQ(Pref(ProfileKeys::PP_MONEY), c.bonus);
  }
}

}  // namespace
}  // namespace vt
