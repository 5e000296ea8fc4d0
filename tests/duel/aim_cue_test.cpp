// The aim cue's two rules: when a shot would meet the opponent (a bullet along the
// muzzle's forward on the floor plane, within reach of the opponent's centre), and when the
// cue shows (by itself for the first wins, then as the stored switch says).
#include <gtest/gtest.h>

#include "core/ProfileKeys.h"
#include "duel/DuelHints.h"
#include "platform/prefs/prefs.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

TEST(AimCue, OnTargetWhileTheBulletsPathMeetsTheOpponent) {
  struct Case {
    const char* name;
    float muzzleYaw;  // degrees about y; 0 points along +z
    glm::vec3 target;
    bool onTarget;
  };
  const Case cases[] = {
      {"straight ahead", 0, {0, 0, 6}, true},
      {"ahead, just within reach to the side", 0, {1.0f, 0, 6}, true},
      {"ahead, just past reach to the side", 0, {1.2f, 0, 6}, false},
      {"behind the muzzle", 0, {0, 0, -6}, false},
      {"beside the muzzle", 0, {3, 0, 0}, false},
      {"turned a quarter to face it", 90, {6, 0, 0}, true},
      {"turned the other way", -90, {6, 0, 0}, false},
      {"height does not matter", 0, {0, 3, 6}, true},
      {"a small miss far away is still a miss", 10, {0, 0, 12}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static GameObject *muzzle, *target;
    test::StartScene([](Scene& s) {
      muzzle = &s.Create("muzzle");
      target = &s.Create("target");
    });
    muzzle->SetLocalEuler({0, c.muzzleYaw, 0});
    target->SetLocalPosition(c.target);
    EXPECT_EQ(AimCue::OnTarget(*muzzle, *target, 1.08f), c.onTarget);
  }
}

TEST(AimCue, ShowsForTheFirstWinsThenAsTheSwitchSays) {
  struct Case {
    const char* name;
    int won;
    int option;  // -1: never flipped
    bool wanted;
  };
  const Case cases[] = {
      {"a new player", 0, -1, true},
      {"two wins", 2, -1, true},
      {"three wins", 3, -1, false},
      {"three wins, switched on", 3, 1, true},
      {"a new player who switched it off", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPrefs(MakeMemoryStore());
    if (c.won > 0) Prefs().SetInt(ProfileKeys::PP_MATCHES_WON, c.won);
    if (c.option >= 0) Prefs().SetInt(ProfileKeys::PP_OPTION_AIM, c.option);
    EXPECT_EQ(AimCue::Wanted(), c.wanted);
  }
  SetPrefs(MakeMemoryStore());
}

}  // namespace
}  // namespace vt
