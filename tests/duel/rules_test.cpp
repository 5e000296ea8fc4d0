// Duel rules with many cases: the movement clamp and bounce, the smoke stage by life
// share, the opponent's level draw and its aiming threshold, and the spin speed.
#include <gtest/gtest.h>

#include <cmath>

#include "duel/Rotation.h"
#include "duel/TankMovement.h"
#include "tests/common/engine_test_util.h"
#include "tests/duel/duel_test_util.h"

namespace vt {

// Tables of cases drive the duel components one rule at a time. A typical test builds a new scene
// or game for each case, puts the component in a known state, calls the method under test directly
// and compares the result with the table row. The movement tests write the private drift direction
// through the probe, while the enemy tests reach private fields by name through the test helpers.
// State set for a case must come before the call that reads it, such as a direction before the
// physics step or a forced level before activation. Each row's name or value is traced, so a
// failure names its case.
class TankMovementProbe {
 public:
  static float Refactor(float v) { return TankMovement::refactorValue(v); }
  static glm::vec3& Direction(TankMovement& m) { return m.directionGoing; }
};

namespace {

// A fresh scene with a tank drifting at speed 2 and an object tagged "wall".
std::pair<TankMovement*, GameObject*> MovementBesideAWall() {
  // The lambda captures nothing, so it can only reach these pointers because they are static. Each
  // call overwrites them, so a case must use the pair it was handed and not keep one from an
  // earlier call.
  static TankMovement* m = nullptr;
  static GameObject* wall = nullptr;
  test::StartScene([](Scene& s) {
    m = &s.Create("tank").Add<TankMovement>();
    m->constantVelocity = 2;
    wall = &s.Create("wall");
    wall->tag = "wall";
  });
  return {m, wall};
}

TEST(TankMovement, RefactorValueKeepsEachComponentBetweenATenthAndOne) {
  struct Case {
    float in, out;
  };
  // The sign is kept and the size is held between 0.1 and 1, so -0.05 becomes -0.1 and -7 becomes
  // -1. Both zeros go to +0.1: a component is never left at zero, and -0.0f must not count as
  // negative.
  const Case cases[] = {{1.0f, 1.0f},    {3.5f, 1.0f},   {0.99f, 0.99f}, {0.1f, 0.1f},   {0.05f, 0.1f},
                        {0.0f, 0.1f},    {-0.0f, 0.1f},  {-0.05f, -0.1f}, {-0.1f, -0.1f}, {-0.5f, -0.5f},
                        {-1.0f, -1.0f},  {-7.0f, -1.0f}, {0.09999f, 0.1f}, {-0.09999f, -0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_FLOAT_EQ(TankMovementProbe::Refactor(c.in), c.out);
  }
}

TEST(TankMovement, DriftsClampedAndMirrorsAtWalls) {
  struct Case {
    const char* name;
    glm::vec3 direction;
    glm::vec3 wallNormal;  // zero: no contact
    bool active;
    glm::vec3 after;  // direction after the contact and one physics step
    bool moves;
  };
  const glm::vec3 slant = glm::normalize(glm::vec3(-1, 0.3f, 0));
  const glm::vec3 g(0.6f, 0, 0.8f);
  // Mirror formula g - 2(g·n)n, which needs a normal of length 1. Here it gives about (-0.501,
  // 0.330, 0.8): the slant lifts the direction by 0.33, and the expected row puts 0 in place of
  // that y.
  const glm::vec3 slantReflected = g - 2.0f * glm::dot(g, slant) * slant;
  const Case cases[] = {
      {"a small x is raised to 0.1", {0.05f, 0, 0.9987f}, {}, true, {0.1f, 0, 0.9987f}, true},
      {"head-on after a bounce", {0, 0, 1}, {}, true, {0.1f, 0, 1}, true},
      {"east wall mirrors x", g, {-1, 0, 0}, true, {-0.6f, 0, 0.8f}, true},
      {"north wall mirrors z", g, {0, 0, -1}, true, {0.6f, 0, -0.8f}, true},
      {"a slanted normal's y part is dropped by the next step", g, slant, true,
       {slantReflected.x, 0, slantReflected.z}, true},
      {"inactive: no move, but a wall still mirrors", g, {-1, 0, 0}, false, {-0.6f, 0, 0.8f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [m, wall] = MovementBesideAWall();
    TankMovementProbe::Direction(*m) = c.direction;
    m->SetActive(c.active);
    // The contact comes before the physics step, so the expected direction has passed through both
    // the mirror and the clamp. A zero normal stands for no contact and must not be delivered.
    if (glm::length(c.wallNormal) > 0) m->OnContact({Handle<GameObject>(*wall), c.wallNormal, {}});
    const glm::vec3 before = m->gameObject().position();
    m->OnPhysics();
    const glm::vec3 d = m->GetCurrentDirection();
    const glm::vec3 want = c.after;
    EXPECT_NEAR(d.x, want.x, 1e-5);
    EXPECT_NEAR(d.y, 0.0f, 1e-5);
    EXPECT_NEAR(d.z, want.z, 1e-5);
    const glm::vec3 moved = m->gameObject().position() - before;
    if (c.moves) {
      // The move uses the direction after the clamp: an x of 0.05 is raised to 0.1 first and moves
      // the tank 0.1 * 0.02 * 2 = 0.004, not 0.002. The tolerance of 1e-5 is fine enough to tell
      // the two apart.
      EXPECT_NEAR(moved.x, want.x * 0.02f * 2, 1e-5);
      EXPECT_NEAR(moved.z, want.z * 0.02f * 2, 1e-5);
      EXPECT_EQ(moved.y, 0);
    } else {
      EXPECT_EQ(glm::length(moved), 0);
    }
  }
}

// The centre keeps to its rectangle: reaching an edge turns the drift back inside, and a
// contact from a wall the tank is already leaving (it went past it on a kick, or the edge
// turned it first) must not send it back into the wall.
TEST(TankMovement, KeepsToItsBoundsAndNeverTurnsBackIntoAWall) {
  struct Case {
    const char* name;
    glm::vec3 start, direction;
    glm::vec3 wallNormal;  // zero: no contact
    glm::vec3 position, after;
  };
  // The corners hold x and then z, so the centre may range over x from -4 to 4 and z from -6 to 6.
  const TankMovement::Rect box{{-4, -6}, {4, 6}};
  // At the east edge 3.99 + 0.6 * 0.04 = 4.014, which is cut to 4 and turns x. From 4.3 the step
  // only reaches 4.276, which is also cut to 4, but x already points inwards and so keeps its
  // sign.
  const float step = 0.02f * 2;  // one physics step at speed 2
  const Case cases[] = {
      {"inside: moves freely", {0, 0, 0}, {0.6f, 0, 0.8f}, {}, {0.6f * step, 0, 0.8f * step}, {0.6f, 0, 0.8f}},
      {"east edge turns x back", {3.99f, 0, 0}, {0.6f, 0, 0.8f}, {}, {4, 0, 0.8f * step}, {-0.6f, 0, 0.8f}},
      {"south-west corner turns both", {-3.99f, 0, -5.99f}, {-0.6f, 0, -0.8f}, {}, {-4, 0, -6}, {0.6f, 0, 0.8f}},
      {"a contact while leaving the wall keeps the direction", {3.5f, 0, 0}, {-0.6f, 0, 0.8f}, {-1, 0, 0},
       {3.5f - 0.6f * step, 0, 0.8f * step}, {-0.6f, 0, 0.8f}},
      {"a centre found past an edge comes back to it", {4.3f, 0, 0}, {-0.6f, 0, 0.8f}, {}, {4, 0, 0.8f * step},
       {-0.6f, 0, 0.8f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [m, wall] = MovementBesideAWall();
    m->bounds = box;
    m->gameObject().SetPosition(c.start);
    TankMovementProbe::Direction(*m) = c.direction;
    // In the leaving case the direction (-0.6, 0, 0.8) and the normal (-1, 0, 0) have a dot
    // product of +0.6, so the tank is moving away. Mirroring there would send it back east into
    // the wall.
    if (glm::length(c.wallNormal) > 0) m->OnContact({Handle<GameObject>(*wall), c.wallNormal, {}});
    m->OnPhysics();
    const glm::vec3 p = m->gameObject().position(), d = m->GetCurrentDirection();
    EXPECT_NEAR(p.x, c.position.x, 1e-5);
    EXPECT_NEAR(p.z, c.position.z, 1e-5);
    EXPECT_NEAR(d.x, c.after.x, 1e-5);
    EXPECT_NEAR(d.z, c.after.z, 1e-5);
    // Confined limits x and z and passes the height through unchanged.
    EXPECT_EQ(m->Confined({9, 1, -9}), glm::vec3(4, 1, -6));
  }
}

// Unit length is promised for the start only. The clamp in a physics step can lengthen the vector,
// as when (0, 0, 1) becomes (0.1, 0, 1).
TEST(TankMovement, StartingDirectionIsAHorizontalUnitVector) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    // Seeding comes before the scene is built, so each pass starts from its own repeatable random
    // state.
    Rng().Seed(seed);
    static TankMovement* m = nullptr;
    test::StartScene([](Scene& s) { m = &s.Create("tank").Add<TankMovement>(); });
    const glm::vec3 d = m->GetCurrentDirection();
    EXPECT_EQ(d.y, 0);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-4);
  }
}

TEST(LifeBar, SmokeStageByShareOfLife) {
  struct Case {
    float p;
    int stage;
  };
  // The limits belong to the worse stage: 66 is already stage 1 and 33 already stage 2. Any life
  // above zero stays below stage 3, and a negative share gives -1, which is no stage.
  const Case cases[] = {{100, 0}, {66.1f, 0}, {66, 1}, {33.4f, 1}, {33.3f, 1}, {33, 2}, {4.8f, 2},
                        {0.01f, 2}, {0, 3}, {-5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(LifeBar::SmokeStage(c.p), c.stage);
  }
}

TEST(LifeBar, HitsShowTheStageOfTheLifeLeft) {
  struct Case {
    const char* name;
    int lifeLevel;
    std::vector<int> hits;
    int life;
    int stage;  // the one active child of smokes, -1 for none
  };
  // Life level 0 means 75 life and level 1 means 105. The stage follows the share, not the points:
  // 25 of 75 is 33.3 percent, just above the limit of 33, while 5 of 105 is 4.8 percent.
  const Case cases[] = {
      {"75 hit by 50 leaves 25: stage 1", 0, {50}, 25, 1},
      {"a second 50 kills: stage 3", 0, {50, 50}, 0, 3},
      {"105 hit by 100 leaves 5: stage 2", 1, {100}, 5, 2},
      {"a light hit shows stage 0", 1, {20}, 85, 0},
      {"no hit shows no smoke", 1, {}, 105, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = test::StartGame();
    LifeBar& bar = *gm.tankYou->lifeBar;
    bar.SetValues(c.lifeLevel, TypeTank::Player);
    for (int h : c.hits) bar.Hit(h);
    EXPECT_EQ(bar.GetCurrentLife(), c.life);
    GameObject& smokes = *bar.smokes;
    // The loop keeps the last active index, so two active children could pass the stage check
    // alone. The count catches a stage that was not switched off when the next one came on.
    int active = -1, count = 0;
    for (size_t i = 0; i < smokes.childCount(); ++i) {
      if (smokes.child(i)->activeSelf()) {
        active = static_cast<int>(i);
        ++count;
      }
    }
    EXPECT_EQ(active, c.stage);
    EXPECT_LE(count, 1);
  }
}

TEST(TankEnemy, LevelDrawFollowsThePlayersProgress) {
  struct Case {
    const char* name;
    int each;   // every ability of the player at this level
    int money;  // never counts
    int level;
    int lowPoints, highPoints;  // inclusive
    int indexes;                // abilities that may receive points
  };
  // The ranges run from 2 below to 4 above the sum of the five abilities, with a floor of 0. Five
  // at level 2 make 10, hence 8 to 14, and the 25 in money must not shift that. With all at 25 the
  // sum is 125, but the top stops at 124.
  const Case cases[] = {
      {"fresh player: 0 to 4 points among three", 0, 0, 1, 0, 4, 3},
      {"level 9 still three", 2, 25, 9, 8, 14, 3},
      {"level 10 adds critic", 2, 0, 10, 8, 14, 4},
      {"level 15 adds the shield", 2, 0, 15, 8, 14, 5},
      {"all at 25: 123 or 124 points", 25, 25, 20, 123, 124, 5},
      {"negative stored levels read as stored: no points at all", -3, 0, 1, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int seenLow = 1000, seenHigh = -1;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      GameManager& gm = test::StartGame(seed, [&](PrefStore& p) {
        p.SetInt("gamesPlayed", 1);
        p.SetInt("playerLevel", c.level);
        for (const char* k : {"habilityDamage", "habilityCritic", "habilityLife", "habilitySpin", "habilityShield"})
          p.SetInt(k, c.each);
        p.SetInt("habilityMoney", c.money);
      });
      TankEnemy& e = *gm.tankEnemy;
      e.SetConfiguration();
      // The order matters: the first three are open from the start, critic opens at level 10 and
      // shield at 15, so every index from c.indexes on must hold 0.
      const int lv[5] = {e.GetHabilityDamageLvl(), e.GetHabilitySpinLvl(), e.GetHabilityLifeLvl(),
                         e.GetHabilityCriticLvl(), e.GetHabilityShieldLvl()};
      int n = 0;
      for (int i = 0; i < 5; ++i) {
        n += lv[i];
        if (i >= c.indexes) {
          EXPECT_EQ(lv[i], 0) << "ability " << i;
        }
      }
      seenLow = std::min(seenLow, n);
      seenHigh = std::max(seenHigh, n);
      EXPECT_FLOAT_EQ(test::FieldOf(e, "volumeSounds").get<float>(), 0.35f);
    }
    // Both ends must be met exactly within the 40 seeds, so a draw that is too narrow fails as
    // well as one that is too wide. A change in the order of random draws can also make an end go
    // unseen.
    EXPECT_EQ(seenLow, c.lowPoints);
    EXPECT_EQ(seenHigh, c.highPoints);
  }
}

TEST(TankEnemy, AimingThresholdBandNarrowsWithLevelAndSpin) {
  struct Case {
    const char* name;
    int playerLevel, spin;
    double narrowShare;  // expected share of thresholds in [0.9, 1.1]
  };
  // The wide band [0.25, 1.75] puts 0.2 / 1.5 of its draws in the narrow one too.
  const double w = 0.2 / 1.5;
  // p is the percentage of draws made from the narrow band. At p = 20 the share is 0.2 + 0.8 *
  // 0.133, about 0.307, because wide draws also land in the narrow band at times.
  const Case cases[] = {
      {"p = 0: always the wide band", 1, 0, w},
      {"p = 20 (level 20, spin 10)", 20, 10, 0.2 + 0.8 * w},
      {"p = 100: always narrow", 100, 50, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = test::StartGame(7, [&](PrefStore& p) { p.SetInt("playerLevel", c.playerLevel); });
    TankEnemy& e = *gm.tankEnemy;
    // Written after the game has started, so that it replaces the level the enemy was given there.
    test::SetFieldOf(e, "HabilitySpinLvl", int64_t{c.spin});
    int narrow = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
      // Each deactivation must draw a new threshold, even on a tank that is already inactive; the
      // sampling rests on this.
      e.SetActive(false);
      const float t = test::FieldOf(e, "nextShotValue").get<float>();
      ASSERT_GE(t, 0.25f);
      ASSERT_LE(t, 1.75f);
      narrow += t >= 0.9f && t <= 1.1f;
    }
    // With 4000 draws the standard deviation of the share is at most 0.008, so 0.03 leaves room
    // for chance yet still separates the three cases.
    EXPECT_NEAR(static_cast<double>(narrow) / n, c.narrowShare, 0.03);
  }
}

TEST(Tank, SpinSpeedBySpinLevel) {
  struct Case {
    int level;
    float speed;
  };
  // The speed is 175 + 5 * level, and it goes on growing past level 25: level 30 gives 325.
  for (const Case& c : {Case{0, 175}, Case{1, 180}, Case{10, 225}, Case{25, 300}, Case{30, 325}}) {
    SCOPED_TRACE(c.level);
    GameManager& gm = test::StartGame();
    Tank& you = *gm.tankYou;
    you.test = true;
    // The forced level has to be in place before SetActive(true), which sets the speed and enables
    // the rotation.
    you.ForceHabilitySpinLvl = c.level;
    you.SetActive(true);
    Rotation* r = you.tank3D->Get<Rotation>();
    EXPECT_FLOAT_EQ(r->rotation.y, c.speed);
    EXPECT_TRUE(r->enabled());
    you.SetActive(false);
    EXPECT_FALSE(r->enabled());
  }
}

// A spinning object turns each frame exactly as a turn about its own axes by the speed of
// that frame would, also after its speed is changed (the spin level sets it at each match).
TEST(Rotation, TurnsEachFrameAtItsSpeedOfThatFrame) {
  struct Case {
    const char* name;
    glm::vec3 first, then;
  } cases[] = {
      {"a steady spin", {0, 175, 0}, {0, 175, 0}},
      {"spun faster", {0, 175, 0}, {0, 260, 0}},
      {"stopped", {0, 175, 0}, {0, 0, 0}},
      {"about another axis", {0, 175, 0}, {40, 0, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static Rotation* spin = nullptr;
    static GameObject* twin = nullptr;
    test::StartScene([](Scene& s) {
      spin = &s.Create("spinning").Add<Rotation>();
      twin = &s.Create("twin");
    });
    glm::vec3 speed = c.first;
    spin->rotation = speed;
    for (int frame = 0; frame < 40; ++frame) {
      // The speed changes before the frame runs, so frame 20 itself must already turn at the new
      // speed. The twin's copy changes in the same statement to stay in step.
      if (frame == 20) spin->rotation = speed = c.then;
      Engine::Get().Frame();
      // The twin turns after the frame, when deltaTime holds the length of the frame just run.
      twin->RotateSelf(speed * static_cast<float>(Engine::Get().time().deltaTime));
      // The comparison is exact, so the component must do the same arithmetic as RotateSelf;
      // rounding differences would otherwise add up from frame to frame.
      ASSERT_EQ(spin->gameObject().localRotation(), twin->localRotation()) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vt
