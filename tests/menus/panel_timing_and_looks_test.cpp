// Rules of the end panel's Continue and of the upgrade buttons that a one-point slip in the
// code would break without any other test noticing: when Continue shows up, which ability
// an upgrade video pays, that a video never takes coins, and what the locked look leaves be.
#include "core/DrawnRules.h"
#include "tests/menus/panels_fixture.h"

namespace vt::test {
namespace {

constexpr double kFrame = 1.0 / 60;

// Game-time moments of one tally, from the frame the panel opened.
struct Tally {
  double totalFinal = -1;  // the total label first shows its exact value
  double offer = -1;       // the arrow sequence starts
  double okShown = -1;     // Continue first shows
};

class EndPanelTiming : public PanelsScene {
 protected:
  // A defeat dealing `damage`, with no coin-bonus level: the total is the damage alone.
  // `stopAfterOffer` >= 0 presses the stop button that long after the offer appeared.
  Tally RunDefeat(int damage, double stopAfterOffer = -1) {
    Start();
    GameManager::instance->AddDamageOtherTankValue(damage);
    GameManager::instance->TankDied(TypeTank::Player);
    Engine& e = Engine::Get();
    const double opened = e.time().time;
    const std::string exact = std::to_string(damage);
    Tally t;
    bool pressed = false;
    bool totalCounting = false;
    for (int i = 0; i < 60 * 12 && t.okShown < 0; ++i) {
      Frames(1);
      const double now = e.time().time - opened;
      if (End().totalParent->localScale().x > 0) totalCounting = true;
      if (totalCounting && t.totalFinal < 0 && End().total->text == exact && damage > 0) t.totalFinal = now;
      if (t.offer < 0 && End().routineVariableVideoBonus.running()) t.offer = now;
      if (stopAfterOffer >= 0 && !pressed && t.offer >= 0 && now >= t.offer + stopAfterOffer - 1e-9) {
        End().ClickStopVideoBonus();
        pressed = true;
        EXPECT_FALSE(End().ok->activeSelf()) << "the stop press hides Continue";
        continue;
      }
      if (End().ok->activeSelf()) t.okShown = now;
    }
    return t;
  }
};

// The tally's rows take the same time whatever they count, so a match that earned coins
// tells when a match that earned none has its total final.
TEST_F(EndPanelTiming, ContinueOnAZeroTotalShowsNearlyHalfASecondAfterIt) {
  const Tally earned = RunDefeat(100);
  TearDown();
  SetUp();
  const Tally nothing = RunDefeat(0);
  ASSERT_GT(earned.totalFinal, 0);
  std::cout << "total final at " << earned.totalFinal << " s; Continue at +" << nothing.okShown - earned.totalFinal
            << " s (nothing earned), +" << earned.okShown - earned.totalFinal << " s (earned)\n";
  EXPECT_LT(nothing.offer, 0) << "no offer on a total of 0";
  EXPECT_EQ(End().totalTotal, 0);
  EXPECT_NEAR(nothing.okShown - earned.totalFinal, 0.1 + 0.35, 1.5 * kFrame);
  EXPECT_NEAR(earned.offer - earned.totalFinal, 0.1, 1.5 * kFrame);
  EXPECT_NEAR(earned.okShown - earned.offer, 1.25, 1.5 * kFrame);
}

// A stop press during the tally's last wait hides Continue for its own video request, but
// the tally still shows it when that wait ends, while the video is not answered yet.
TEST_F(EndPanelTiming, TheTallyShowsContinueOnTimeDespiteAStopPress) {
  for (const double pressAt : {0.05, 0.5, 1.2}) {
    SCOPED_TRACE("stop pressed " + std::to_string(pressAt) + " s after the offer");
    SetUp();
    ads_->SetShowOutcome(ScriptedAds::ShowOutcome::Never);
    const Tally t = RunDefeat(100, pressAt);
    ASSERT_GT(t.offer, 0);
    EXPECT_NEAR(t.okShown - t.offer, 1.25, 1.5 * kFrame);
    EXPECT_EQ(Pref("videoBonus"), 0);
    EXPECT_EQ(Pref("money"), 100);
    TearDown();
  }
}

// The arrow's speed range is a drawn rule: the panel takes it when the scene is built.
TEST_F(EndPanelTiming, TheArrowSpeedComesFromTheRules) {
  std::string error;
  ASSERT_TRUE(SetRule("multiplier.arrowSpeedFrom=0.25", error)) << error;
  ASSERT_TRUE(SetRule("multiplier.arrowSpeedTo=0.25", error)) << error;
  Start();
  ResetRules();
  EXPECT_EQ(End().speedFlecha, glm::vec2(0.25f, 0.25f));
  Start();
  EXPECT_EQ(End().speedFlecha, glm::vec2(0.6f, 1.1f));
}

using UpgradeRules = PanelsScene;

// Requests made before a report share it: the ability of the last request is the one that
// rises, and by one level only.
TEST_F(UpgradeRules, OverlappingVideoRequestsUpgradeTheAbilityOfTheSecond) {
  struct Case {
    const char* name;
    TypePower first, second;
  } cases[] = {{"damage, then life", TypePower::Damage, TypePower::Life},
               {"life, then damage", TypePower::Life, TypePower::Damage},
               {"spin, then critic", TypePower::Spin, TypePower::Critic},
               {"the same twice", TypePower::Shield, TypePower::Shield}};
  const TypePower all[] = {TypePower::Damage, TypePower::Critic, TypePower::Life,
                           TypePower::Spin,   TypePower::Shield, TypePower::Money};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ads_->SetShowOutcome(ScriptedAds::ShowOutcome::Never);  // the reports come by hand
    Start();
    Frames(2);
    Start_().Video_reward_upgrade_hability(c.first);
    Frames(2);
    Start_().Video_reward_upgrade_hability(c.second);
    Frames(2);
    EXPECT_EQ(AdCalls("show", "Rewarded_Android"), 2);
    AdManager::instance->OnAdShowComplete("Rewarded_Android", ShowCompletion::Completed);
    AdManager::instance->OnAdShowComplete("Rewarded_Android", ShowCompletion::Completed);
    Frames(10);
    for (const TypePower p : all)
      EXPECT_EQ(Pref(HabilityKey(p)), p == c.second ? 1 : 0) << EnumName(p);
    EXPECT_EQ(Pref("videoPowers"), 1);
    TearDown();
  }
}

// The free-video look asks for the video however many coins the player has by the press.
TEST_F(UpgradeRules, TheVideoLookNeverTakesCoins) {
  struct Case {
    const char* name;
    int moneyAtPress;  // -1: the price of the next level
  } cases[] = {{"still too dear", 0}, {"exactly the price", -1}, {"far more than the price", 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start();  // fresh: level 1, no coins, counter 2; Damage and Life unaffordable
    Start_().RefreshPricePowers();
    Start_().RefreshPricePowers();
    powerButton& life = Power(TypePower::Life);
    ASSERT_TRUE(life.pricePanelFreeVideo->activeSelf());
    const int price = HabilityPrice(life.startPrice, life.pricePlus, 0);
    const int money = c.moneyAtPress < 0 ? price : c.moneyAtPress;
    Prefs().SetInt("money", money);  // no refresh: the look stays
    Frames(2);
    life.Compra();
    EXPECT_EQ(Pref("money"), money) << "taken at the press";
    Frames(30);
    EXPECT_EQ(AdCalls("show", "Rewarded_Android"), 1);
    EXPECT_EQ(Pref("habilityLife"), 1);
    EXPECT_EQ(Pref("money"), money);
    TearDown();
  }
}

// Locking a button shows the overlay and its texts but leaves its sprites and label
// colours as the look before had them.
TEST_F(UpgradeRules, TheLockedLookKeepsTheColoursItHad) {
  struct Case {
    const char* name;
    int money;  // Critic's next level costs 150 + 75 x 3 = 375
    bool grey;
  } cases[] = {{"grey before the lock", 0, true}, {"normal before the lock", 100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Prefs().SetInt("gamesPlayed", 0);  // skip the first-run block so the levels below stay
    Prefs().SetInt("playerLevel", 2);  // Critic unlocks at 2
    Prefs().SetInt("habilityCritic", 3);
    Prefs().SetInt("money", c.money);
    Prefs().SetInt("habilityVideoFree", 1);  // the grey refresh stays off the video look
    Start();
    powerButton& critic = Power(TypePower::Critic);
    const std::string panelBefore = critic.panel->sprite;
    const std::string powerBefore = critic.power->sprite;
    ASSERT_EQ(panelBefore, c.grey ? critic.panelGrey : critic.panelNormal);
    std::vector<Color> colours;
    std::vector<ColorGradient> gradients;
    for (auto& t : critic.text) {
      colours.push_back(t->color);
      gradients.push_back(t->gradient);
    }
    ASSERT_EQ(gradients[0].enabled, !c.grey);

    // Locked, and with the other look's money: neither turns it normal or grey.
    Prefs().SetInt("playerLevel", 1);
    Prefs().SetInt("money", c.grey ? 100000 : 0);
    Start_().RefreshPricePowers();
    EXPECT_TRUE(critic.parentBlocked->activeSelf());
    EXPECT_EQ(critic.textBloqued->text, "UNLOCK AT\nLEVEL 2");
    EXPECT_FALSE(critic.button->interactable);
    EXPECT_EQ(critic.panel->sprite, panelBefore);
    EXPECT_EQ(critic.power->sprite, powerBefore);
    for (size_t i = 0; i < critic.text.size(); ++i) {
      SCOPED_TRACE("label " + std::to_string(i));
      EXPECT_EQ(critic.text[i]->color, colours[i]);
      EXPECT_EQ(critic.text[i]->gradient, gradients[i]);
    }
    EXPECT_EQ(critic.text[0]->text, "LEVEL 3");
    EXPECT_EQ(critic.text[1]->text, "375");
    TearDown();
  }
}

}  // namespace
}  // namespace vt::test
