// Whole duels in the real game scene: reproducible by seed, and ended by the match rules.
#include <gtest/gtest.h>

#include <cstring>

#include "app/simulate.h"
#include "duel/Bala.h"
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

}  // namespace
}  // namespace vt
