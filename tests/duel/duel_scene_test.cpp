// Whole duels in the real game scene: reproducible by seed, and ended by the match rules.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "app/simulate.h"
#include "duel/Bala.h"
#include "duel/TankMovement.h"
#include "platform/http/http.h"
#include "platform/services/ads.h"
#include "platform/services/review.h"
#include "platform/services/share.h"
#include "tests/duel/duel_test_util.h"

namespace vt {
namespace {

void Mix(uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
}
void Mix(uint64_t& h, glm::vec3 v) { Mix(h, &v, sizeof v); }
void Mix(uint64_t& h, glm::quat q) { Mix(h, &q, sizeof q); }
void Mix(uint64_t& h, int v) { Mix(h, &v, sizeof v); }

// Plays 40 s of a duel with taps every 0.4 s, hashing the tanks and bullets every frame.
uint64_t HashedDuel(uint64_t seed) {
  GameManager& gm = test::StartGame(seed);
  gm.StartGameButonPlay();
  uint64_t h = 1469598103934665603ull;
  for (int f = 0; f < 40 * 60; ++f) {
    if (f % 24 == 0) {
      TheInput().QueuePointerDown({540, 960});
      TheInput().QueuePointerUp({540, 960});
    }
    Engine::Get().Frame();
    for (Tank* t : {static_cast<Tank*>(gm.tankYou.get()), static_cast<Tank*>(gm.tankEnemy.get())}) {
      Mix(h, t->gameObject().position());
      Mix(h, t->tank3D->rotation());
      Mix(h, t->torreta->position());
      Mix(h, t->lifeBar->GetCurrentLife());
      Mix(h, static_cast<int>(t->NextShotCritical()));
    }
    for (Bala* b : Engine::Get().scene()->All<Bala>()) {
      Mix(h, b->gameObject().position());
      Mix(h, b->damage());
    }
  }
  return h;
}

TEST(Determinism, SameSeedSameDuel) {
  const uint64_t a = HashedDuel(42);
  const uint64_t b = HashedDuel(42);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, HashedDuel(43));
}

// A shot's kick against a wall stops at the wall, critical (the long kick) or not; along
// the wall it still moves the tank.
TEST(Kick, StopsAtTheWallAndStillMovesAlongIt) {
  for (const bool critical : {false, true}) {
    SCOPED_TRACE(critical ? "critical" : "normal");
    GameManager& gm = test::StartGame();
    Tank& you = *gm.tankYou;
    GameObject& o = you.gameObject();
    const float edge = you.tankMovement->bounds.max.x;
    ASSERT_LT(edge, 5.0f);  // the floor is 10 wide; the collider must not reach past it
    test::SetFieldOf(you, "nextShotCrit", critical);
    test::SetFieldOf(you, "canShot", true);
    o.SetPosition({edge - 0.01f, 0, 0});
    o.SetLocalEuler({0, 60, 0});  // facing east-north-east: mostly into the east wall
    const glm::vec3 before = o.position();
    you.Shot();
    test::RunFrames(10);
    EXPECT_LE(o.position().x, edge + 1e-4f);
    EXPECT_GT(o.position().z - before.z, 0.05f);  // the part along the wall is kept
  }
}

// The bullet of a shot carries the tank's damage, twice over when the shot is critical.
TEST(Shot, ACriticalBulletCarriesTwiceTheDamage) {
  struct Case {
    int damageLevel;
    bool critical;
    int damage;
  } cases[] = {{0, false, 50}, {0, true, 100}, {3, false, 80}, {3, true, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.damageLevel) + (c.critical ? " critical" : " normal"));
    GameManager& gm = test::StartGame();
    Tank& you = *gm.tankYou;
    test::SetFieldOf(you, "test", true);
    test::SetFieldOf(you, "ForceHabilityDamageLvl", static_cast<int64_t>(c.damageLevel));
    test::SetFieldOf(you, "nextShotCrit", c.critical);
    test::SetFieldOf(you, "canShot", true);
    you.Shot();
    const auto bullets = Engine::Get().scene()->All<Bala>();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->damage(), c.damage);
    EXPECT_EQ(test::FieldOf(*bullets[0], "critic"), c.critical);
  }
}

// ReceiveHit answers whether the life bar took the hit (a damage number shows only then):
// false for the hit that raises the shield and for those it stops, true without a shield
// and once it has broken.
TEST(Shield, ReceiveHitAnswersWhetherTheLifeBarTookIt) {
  struct Hit {
    double after;  // seconds run before the hit
    bool taken;
  };
  struct Case {
    const char* name;
    int shieldLevel;
    std::vector<Hit> hits;
  } cases[] = {
      {"no shield", 0, {{0, true}, {0.1, true}}},
      {"shield level 2 (0.3 s)", 2, {{0, false}, {0.1, false}, {0.5, true}}},
      // It breaks 0.1 s after its time is up and stops what comes in that tenth too.
      {"shield level 2 in its break window", 2, {{0, false}, {0.36, false}, {0.1, true}}},
      {"shield level 1 (0.15 s) in its break window", 1, {{0, false}, {0.21, false}, {0.1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = test::StartGame();
    Tank& you = *gm.tankYou;
    test::SetFieldOf(you, "test", true);
    test::SetFieldOf(you, "ForceHabilityShieldLvl", static_cast<int64_t>(c.shieldLevel));
    you.SetConfiguration();
    for (const Hit& h : c.hits) {
      test::RunFrames(static_cast<int>(h.after * 60 + 0.5));
      const int life = you.lifeBar->GetCurrentLife();
      EXPECT_EQ(you.ReceiveHit(25), h.taken) << "after " << h.after << " s";
      EXPECT_EQ(you.lifeBar->GetCurrentLife(), h.taken ? life - 25 : life);
    }
  }
}

TEST(Simulate, DuelsEndAndRepeatBySeed) {
  test::StartGame();  // registers the scenes and installs the headless services
  SimulateOptions o;
  auto play = [&](uint64_t seed) {
    SetPrefs(MakeMemoryStore());
    Rng().Seed(seed);
    std::vector<DuelSummary> out;
    for (int i = 0; i < 3; ++i) out.push_back(SimulateDuel(o));
    return out;
  };
  const auto first = play(5), second = play(5);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(first[i].finished);
    EXPECT_LE(first[i].seconds, 60.1);
    EXPECT_EQ(first[i].playerWon, second[i].playerWon);
    EXPECT_EQ(first[i].seconds, second[i].seconds);
    EXPECT_EQ(first[i].damageDealt, second[i].damageDealt);
    EXPECT_EQ(first[i].shotsPlayer, second[i].shotsPlayer);
    EXPECT_EQ(first[i].shotsEnemy, second[i].shotsEnemy);
  }
}

// The whole loop through the real panels: three matches from Play to the next start screen,
// the gift of the third scene start redeemed, the profile agreeing with the printed
// tallies, and the same lines for the same seed (wall times aside).
TEST(Simulate, WholeLoopAgreesWithItsTalliesAndRepeatsBySeed) {
  test::StartGame();
  // As the app does: the services' completions (the gift video among them) are delivered
  // once per frame.
  Engine& e = Engine::Get();
  const auto pollers = e.pollers;
  e.pollers = {[](double t) { Http().Poll(t); }, [](double t) { Ads().Poll(t); }, [](double t) { Review().Poll(t); },
               [](double t) { Sharing().Poll(t); }};
  auto run = [](uint64_t seed) {
    SimulateOptions o;
    o.duels = 3;
    o.seed = seed;
    std::ostringstream out;
    EXPECT_EQ(RunSimulate(o, out), 0) << out.str();
    return std::regex_replace(out.str(), std::regex(R"([0-9]+\.[0-9] ms)"), "");
  };
  const std::string first = run(3);
  EXPECT_NE(first.find("gift before match 3: redeemed"), std::string::npos) << first;
  EXPECT_NE(first.find("gamesPlayed 3 (tallies 3)"), std::string::npos) << first;
  EXPECT_NE(first.find(": consistent"), std::string::npos) << first;
  EXPECT_EQ(first, run(3));
  e.pollers = pollers;
}

}  // namespace
}  // namespace vt
