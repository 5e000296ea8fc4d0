// assets/tuning/rules.json and --set: the file holds the built-in values (so a missing
// file plays the same game), and a rule set by name goes over it.
#include <gtest/gtest.h>

#include "core/DrawnRules.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

// Guards two separate agreements. The JSON comparison catches a rule added or changed on one side
// only, while the field checks compare the active rules with a default-constructed DrawnRules. A
// new field needs its own line here to be covered by the second part.
TEST(RulesFile, HoldsTheBuiltInValues) {
  log::SetTerminal(false);
  ResetRules();
  const nlohmann::json file = LoadJsonAsset("tuning/rules.json");
  EXPECT_EQ(RulesJson(), file) << "every rule in the file, and nothing else";
  const DrawnRules& r = Rules();
  const DrawnRules built;
  EXPECT_EQ(r.pointsBelow, built.pointsBelow);
  EXPECT_EQ(r.pointsAbove, built.pointsAbove);
  EXPECT_EQ(r.pointsCap, built.pointsCap);
  EXPECT_EQ(r.criticFromLevel, built.criticFromLevel);
  EXPECT_EQ(r.shieldFromLevel, built.shieldFromLevel);
  EXPECT_EQ(r.hesitationBase, built.hesitationBase);
  EXPECT_EQ(r.hesitationPerSpin, built.hesitationPerSpin);
  EXPECT_EQ(r.hesitationFloor, built.hesitationFloor);
  EXPECT_EQ(r.clockSeconds, built.clockSeconds);
  EXPECT_EQ(r.reloadSeconds, built.reloadSeconds);
  EXPECT_EQ(r.winExpFrom, built.winExpFrom);
  EXPECT_EQ(r.winExpBelow, built.winExpBelow);
  EXPECT_EQ(r.lossExpFrom, built.lossExpFrom);
  EXPECT_EQ(r.lossExpBelow, built.lossExpBelow);
  EXPECT_EQ(r.winRankingFrom, built.winRankingFrom);
  EXPECT_EQ(r.winRankingBelow, built.winRankingBelow);
  EXPECT_EQ(r.lossRankingFrom, built.lossRankingFrom);
  EXPECT_EQ(r.lossRankingBelow, built.lossRankingBelow);
}

// A name must be given in full with its group, and the value must be a number to its last
// character, so `36x` is refused, as is an assignment without `=`. The error text is filled
// exactly when the rule is refused.
TEST(RulesFile, ASetRuleGoesOverTheFileAndWhatIsNoRuleIsRefused) {
  struct Case {
    const char* assignment;
    bool taken;
  };
  const Case cases[] = {
      {"duel.clockSeconds=30", true},        {"opponent.hesitationPerSpin=1", true},
      {"duel.clock=30", false},              {"clockSeconds=30", false},
      {"duel.clockSeconds=abc", false},      {"duel.clockSeconds", false},
      {"tally.winExpFrom=36x", false},       {"opponent.shieldFromLevel=16", true},
  };
  ResetRules();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    std::string error;
    EXPECT_EQ(SetRule(c.assignment, error), c.taken);
    EXPECT_EQ(error.empty(), c.taken) << error;
  }
  // Still 30 although `duel.clockSeconds=abc` came later: a refused assignment leaves the earlier
  // value alone.
  EXPECT_EQ(Rules().clockSeconds, 30);
  EXPECT_EQ(Rules().hesitationPerSpin, 1.0);
  EXPECT_EQ(Rules().shieldFromLevel, 16);
  EXPECT_EQ(Rules().reloadSeconds, DrawnRules{}.reloadSeconds) << "a rule not set keeps the file's value";
  // The rules are shared by the whole process, so they are put back for the tests that follow; the
  // clock returns from 30 to 60.
  ResetRules();
  EXPECT_EQ(Rules().clockSeconds, 60);
}

}  // namespace
}  // namespace vt
