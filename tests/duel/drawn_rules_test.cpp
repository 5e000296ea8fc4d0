// The duel's drawn rules over many draws: the opponent's points among the abilities of its
// level band, its hesitation, the critical roll. Each rate is checked within a band of at
// least four standard deviations of its draws (a false alarm under 1 in 10,000 per case),
// and the generator is seeded, so a case never flakes: a band crossed is a rule changed.
#include <gtest/gtest.h>

#include <cmath>

#include "core/DrawnRules.h"
#include "tests/duel/duel_test_util.h"

namespace vt {
namespace {

TEST(DrawnRules, TheOpponentsPointsSpreadEvenlyOverItsLevelBand) {
  struct Case {
    int level;
    int abilities;  // damage, spin, life, then critic from level 10, the shield from 15
  };
  const Case cases[] = {{9, 3}, {10, 4}, {14, 4}, {15, 5}, {16, 5}};
  const char* const fields[5] = {"HabilityDamageLvl", "HabilitySpinLvl", "HabilityLifeLvl", "HabilityCriticLvl",
                                 "HabilityShieldLvl"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player level " << c.level);
    GameManager& gm = test::StartGame(11, [&](PrefStore& p) {
      p.SetInt("playerLevel", c.level);
      for (const char* k : {"habilityDamage", "habilityCritic", "habilityLife", "habilitySpin", "habilityShield"})
        p.SetInt(k, 5);
    });
    TankEnemy& e = *gm.tankEnemy;
    int points[5] = {}, all = 0;
    for (int draw = 0; draw < 200; ++draw) {
      for (const char* f : fields) test::SetFieldOf(e, f, int64_t{0});
      e.SetConfiguration();
      const int lv[5] = {e.GetHabilityDamageLvl(), e.GetHabilitySpinLvl(), e.GetHabilityLifeLvl(),
                         e.GetHabilityCriticLvl(), e.GetHabilityShieldLvl()};
      for (int i = 0; i < 5; ++i) points[i] += lv[i], all += lv[i];
    }
    // About 5,200 points: a share of 1/3 has a standard deviation under 0.0066.
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(fields[i]);
      if (i < c.abilities) EXPECT_NEAR(static_cast<double>(points[i]) / all, 1.0 / c.abilities, 0.03);
      else EXPECT_EQ(points[i], 0);
    }
  }
}

// The shield's level band moved by --set: at level 15 the points stay among four.
TEST(DrawnRules, ASetRuleMovesTheOpponentsLevelBand) {
  std::string error;
  ASSERT_TRUE(SetRule("opponent.shieldFromLevel=16", error)) << error;
  int shield = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    GameManager& gm = test::StartGame(seed, [](PrefStore& p) {
      p.SetInt("playerLevel", 15);
      p.SetInt("habilityDamage", 5);
    });
    gm.tankEnemy->SetConfiguration();
    shield += gm.tankEnemy->GetHabilityShieldLvl();
  }
  ResetRules();
  EXPECT_EQ(shield, 0);
}

// The aim bands from the rules: with each band set to one value, a low player level always
// aims from the wide band and a very high one always from the steady band.
TEST(DrawnRules, TheOpponentsAimBandsComeFromTheRules) {
  std::string error;
  for (const char* rule : {"opponent.aimSteadyFrom=1.05", "opponent.aimSteadyTo=1.05", "opponent.aimWideFrom=0.5",
                           "opponent.aimWideTo=0.5"})
    ASSERT_TRUE(SetRule(rule, error)) << error;
  struct Case {
    int level;  // steady chance (4 x level) / 6 percent at spin 0
    float aim;
  } cases[] = {{1, 0.5f}, {150, 1.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player level " << c.level);
    GameManager& gm = test::StartGame(13, [&](PrefStore& p) { p.SetInt("playerLevel", c.level); });
    TankEnemy& e = *gm.tankEnemy;
    for (int shot = 0; shot < 20; ++shot) {
      e.SetActive(true);
      EXPECT_EQ(test::FieldOf(e, "nextShotValue").get<float>(), c.aim);
    }
  }
  ResetRules();
}

TEST(DrawnRules, TheOpponentHesitatesLessWithSpin) {
  struct Case {
    int spin;
    double fires;  // a draw of 0-99 above max(2, 25 - spin / 2)
  };
  const Case cases[] = {{0, 0.74}, {20, 0.84}, {40, 0.94}, {50, 0.97}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spin " << c.spin);
    GameManager& gm = test::StartGame(12);
    TankEnemy& e = *gm.tankEnemy;
    test::SetFieldOf(e, "HabilitySpinLvl", int64_t{c.spin});
    constexpr int kDraws = 4000;  // a standard deviation under 0.007
    Fields f;  // described once: the fields point into the tank
    e.Describe(f);
    auto set = [&](const char* name, Value v) {
      std::string error;
      ASSERT_TRUE(f.FindField(name)->set(v, error)) << error;
    };
    int fired = 0;
    for (int i = 0; i < kDraws; ++i) {
      set("alive", true);
      set("canShot", true);
      set("canShotEnemy", true);
      set("nextShotValue", -1.0);  // lined up whatever the aim
      e.OnFrame();
      fired += !e.CanShot();
    }
    EXPECT_NEAR(static_cast<double>(fired) / kDraws, c.fires, 0.03);
  }
}

TEST(DrawnRules, TheCriticalRollIsTwoPercentPerLevel) {
  struct Case {
    int critic;
    double share;
    double band;
  };
  // Level 0 must never roll one: a roll of `<=` would give 1 % (0 in 4,000 then has a
  // chance of 1e-17).
  const Case cases[] = {{0, 0.0, 0.0}, {5, 0.10, 0.02}, {25, 0.50, 0.035}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "critic " << c.critic);
    GameManager& gm = test::StartGame(13, [&](PrefStore& p) {
      p.SetInt("playerLevel", 1);  // past the first run, which would zero the levels
      p.SetInt("habilityCritic", c.critic);
    });
    Tank& you = *gm.tankYou;
    constexpr int kShots = 4000;
    int criticals = 0;
    Fields f;
    you.Describe(f);
    const FieldInfo* critical = f.FindField("nextShotCrit");
    for (int i = 0; i < kShots; ++i) {
      you.Shot();  // alive all along: nothing is fired at it
      criticals += critical->dump().get<bool>();
    }
    EXPECT_NEAR(static_cast<double>(criticals) / kShots, c.share, c.band);
  }
}

}  // namespace
}  // namespace vt
