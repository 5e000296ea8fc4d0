// The two tanks never drive or kick into each other: each stops at the other as at a
// wall, keeps its direction and slides on along it.
#include <gtest/gtest.h>

#include <cmath>

#include "duel/TankMovement.h"
#include "menus/PanelMatch.h"
#include "tests/duel/duel_test_util.h"

namespace vt {
namespace {

constexpr float kApart = 1.8f;  // the two tanks' radii: their colliders touch (they stop a little sooner)

float Apart(const GameManager& gm) {
  const glm::vec3 d = gm.tankYou->gameObject().position() - gm.tankEnemy->gameObject().position();
  return std::hypot(d.x, d.z);
}

std::string Vec(glm::vec3 v) { return std::to_string(v.x) + " 0 " + std::to_string(v.z); }

// Play until both tanks drift, then put them where the case says.
GameManager& DuelUnderWay(uint64_t seed) {
  GameManager& gm = test::StartGame(seed);
  gm.StartGameButonPlay();
  while (!gm.tankYou->CanShot()) test::RunFrames(1);
  return gm;
}

void Place(Tank& t, glm::vec3 at, glm::vec3 direction) {
  t.gameObject().SetPosition(at);
  test::SetFieldOf(*t.tankMovement, "directionGoing", Vec(direction));
}

// In 3.5 s neither reaches a wall.
TEST(TanksApart, DriftingIntoEachOtherTheyStopAndSlideByKeepingTheirDirections) {
  struct Case {
    const char* name;
    glm::vec3 you, youGoing, enemy, enemyGoing;
  } cases[] = {
      {"head-on", {0, 0, -1.5f}, {0.1f, 0, 1}, {0, 0, 1.5f}, {-0.1f, 0, -1}},
      {"across", {-1.5f, 0, 0}, {1, 0, 0.1f}, {1.5f, 0, 0.3f}, {-1, 0, 0.1f}},
      {"one catches the other side-on", {-2.5f, 0, 0}, {1, 0, 0.1f}, {0, 0, 0}, {0.1f, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = DuelUnderWay(1);
    gm.tankEnemy->SetActive(true);
    Place(*gm.tankYou, c.you, c.youGoing);
    Place(*gm.tankEnemy, c.enemy, c.enemyGoing);
    float nearest = Apart(gm);
    for (int f = 0; f < 210; ++f) {
      test::RunFrames(1);
      nearest = std::min(nearest, Apart(gm));
    }
    EXPECT_GE(nearest, kApart - 1e-4f);
    EXPECT_LT(nearest, kApart + 0.6f) << "they never met";
    EXPECT_GT(Apart(gm), kApart + 0.8f) << "stuck together";
    // Neither was turned: the other tank is no wall to bounce off.
    EXPECT_EQ(gm.tankYou->tankMovement->GetCurrentDirection(), c.youGoing);
    EXPECT_EQ(gm.tankEnemy->tankMovement->GetCurrentDirection(), c.enemyGoing);
  }
}

// A shot's kick towards the other tank stops at it; the part along it is kept.
TEST(TanksApart, AKickStopsAtTheOtherTank) {
  for (const bool critical : {false, true}) {
    SCOPED_TRACE(critical ? "critical" : "normal");
    GameManager& gm = DuelUnderWay(1);
    Tank& you = *gm.tankYou;
    you.tankMovement->SetActive(false);
    gm.tankEnemy->tankMovement->SetActive(false);
    you.gameObject().SetPosition({0, 0, 0});
    gm.tankEnemy->gameObject().SetPosition({0, 0, kApart + 0.01f});
    you.gameObject().SetLocalEuler({0, 30, 0});  // mostly into the opponent, a little east
    test::SetFieldOf(you, "nextShotCrit", critical);
    test::SetFieldOf(you, "canShot", true);
    you.Shot();
    test::RunFrames(10);
    EXPECT_GE(Apart(gm), kApart - 1e-4f);
    EXPECT_GT(you.gameObject().position().x, 0.02f);  // slid along the opponent
  }
}

// Whole duels on collision courses, tapping, both tanks kicking: at no frame of any seed
// do the two come closer than their radii.
TEST(TanksApart, NeverCloserThanTheirRadiiOverManySeeds) {
  int met = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    GameManager& gm = DuelUnderWay(seed);
    const glm::vec3 a = gm.tankYou->gameObject().position(), b = gm.tankEnemy->gameObject().position();
    const float skew = static_cast<float>(seed % 5) * 0.08f - 0.16f;
    test::SetFieldOf(*gm.tankYou->tankMovement, "directionGoing", Vec(glm::normalize(b - a) + glm::vec3(skew, 0, 0)));
    test::SetFieldOf(*gm.tankEnemy->tankMovement, "directionGoing", Vec(glm::normalize(a - b) - glm::vec3(skew, 0, 0)));
    float nearest = Apart(gm);
    for (int f = 0; f < 8 * 60 && !gm.IsSomeoneDead(); ++f) {
      if (f % 21 == 0) {
        TheInput().QueuePointerDown({540, 960});
        TheInput().QueuePointerUp({540, 960});
      }
      test::RunFrames(1);
      nearest = std::min(nearest, Apart(gm));
    }
    EXPECT_GE(nearest, kApart - 1e-4f);
    if (nearest < kApart + 0.6f) ++met;
  }
  EXPECT_GE(met, 6) << "the courses should bring most pairs together";
}

}  // namespace
}  // namespace vt
