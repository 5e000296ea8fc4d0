// The panels in a small game scene: the start panel's marks and Play, purchases and their
// limits, the free-video offer, the end-of-match tally and multiplier, the options switches.
#include <set>

#include "core/Vibrator.h"
#include "platform/audio/audio.h"
#include "tests/common/write_log.h"
#include "tests/menus/panels_fixture.h"

namespace vt::test {
namespace {

using StartPanel = PanelsScene;

// The marks and the ranking come from an empty store. Play is inactive at first, is switched on by
// the half second, and then grows to full size.
TEST_F(StartPanel, FreshInstallShowsTheMarksAndPopsPlayInAfterHalfASecond) {
  Start();
  PanelStart& ps = Start_();
  EXPECT_TRUE(ps.exclamationShop->activeInHierarchy());
  EXPECT_TRUE(ps.exclamationShare->activeInHierarchy());
  EXPECT_TRUE(ps.exclamationBrontivo->activeInHierarchy());
  EXPECT_FALSE(ps.exclamationRanking->activeSelf());
  EXPECT_EQ(ps.ranking->text, "0");
  EXPECT_FALSE(ps.buttonPlay->activeSelf());
  Seconds(0.5);
  ASSERT_TRUE(ps.buttonPlay->activeSelf());
  // Right at the half second the button is active but still under half size, which shows that it
  // grows in rather than appearing at full scale.
  EXPECT_LT(ps.buttonPlay->localScale().x, 0.5f);
  Seconds(0.3);
  EXPECT_FLOAT_EQ(ps.buttonPlay->localScale().x, 1.0f);
}

// A press hides the mark and stores a flag under the mark's own name. The second Start reads the
// same store, so the flags and not the old objects decide what is shown.
TEST_F(StartPanel, MarksStayHiddenOnceTheirButtonWasPressed) {
  Start();
  Start_().MoreGames();
  EXPECT_FALSE(Start_().exclamationBrontivo->activeSelf());
  EXPECT_EQ(Pref("exclamationBrontivo"), 1);
  ASSERT_EQ(TheRecorder().urls.size(), 1u);
  EXPECT_EQ(TheRecorder().urls[0], TheSettings().makerStoreUrl);
  // Share hides its mark in the same frame it starts the capture, before the capture runs.
  Start_().ShareIt();
  EXPECT_FALSE(Start_().exclamationShare->activeSelf());
  EXPECT_EQ(Pref("exclamationShare"), 1);
  // This small scene has no shop: a log line, and its mark stays since no shop was seen.
  Start_().OpenShop();
  EXPECT_TRUE(log::Contains("shop: no shop in this scene"));
  EXPECT_FALSE(Prefs().HasKey("exclamationShop"));
  // The store is kept across this reload: the two flagged marks stay hidden and the shop's mark,
  // which has no flag, comes back.
  Start();
  EXPECT_FALSE(Start_().exclamationBrontivo->activeSelf());
  EXPECT_FALSE(Start_().exclamationShare->activeSelf());
  EXPECT_TRUE(Start_().exclamationShop->activeSelf());
}

// The second call comes in the same frame as the first, so a single beep shows that it did
// nothing.
TEST_F(StartPanel, PlayHandsOverOnceAndHidesThePanel) {
  Start();
  Start_().Play();
  Start_().Play();
  EXPECT_FALSE(Start_().gameObject().activeSelf());
  EXPECT_FALSE(Start_().camaraRotatoria->activeSelf());
  EXPECT_EQ(Cues("PlayBeep"), 1);
}

using Upgrades = PanelsScene;

// One profile brings out four looks: affordable, at the top level, locked by player level, and
// affordable with exactly the price in hand.
TEST_F(Upgrades, LooksOfTheRowFromTheProfile) {
  Prefs().SetInt("gamesPlayed", 0);  // skip the first-run block so the levels below stay
  Prefs().SetInt("playerLevel", 2);
  Prefs().SetInt("money", 150);
  // 25 is the top level: the max badge takes the place of the price and the button stops taking
  // presses.
  Prefs().SetInt("habilityLife", 25);
  Start();
  powerButton& damage = Power(TypePower::Damage);
  EXPECT_EQ(damage.text[0]->text, "LEVEL 0");
  EXPECT_EQ(damage.text[1]->text, "100");
  EXPECT_TRUE(damage.button->interactable);
  EXPECT_TRUE(damage.GetIsInNormalMode());

  powerButton& life = Power(TypePower::Life);
  EXPECT_TRUE(life.maxLevel->activeSelf());
  EXPECT_FALSE(life.pricePanelNormal->activeSelf());
  EXPECT_FALSE(life.button->interactable);
  EXPECT_FALSE(life.GetIsInNormalMode());

  // The player is level 2 here, one short of the unlock level, so the lock look wins whatever the
  // balance is.
  powerButton& spin = Power(TypePower::Spin);  // unlocks at 3
  EXPECT_TRUE(spin.parentBlocked->activeSelf());
  EXPECT_EQ(spin.textBloqued->text, "UNLOCK AT\nLEVEL 3");
  EXPECT_FALSE(spin.button->interactable);
  EXPECT_FALSE(spin.GetIsInNormalMode());

  powerButton& critic = Power(TypePower::Critic);  // 150 with 150 coins: affordable
  EXPECT_TRUE(critic.button->interactable);
  EXPECT_TRUE(critic.text[0]->gradient.enabled);
}

// The balance equals the price of the first level. The first call takes it to 0 and raises the
// level, so the second one meets a price of 160 with no coins.
TEST_F(Upgrades, BuyingTakesThePriceOnceAndADoubleTapCannotGoNegative) {
  Start();
  Prefs().SetInt("money", 100);
  // The coins were written after the scene was built, so the buttons need a refresh before they
  // count as affordable.
  Start_().RefreshPricePowers();
  powerButton& damage = Power(TypePower::Damage);
  damage.Compra();
  damage.Compra();  // the same frame: no longer affordable
  EXPECT_EQ(Pref("money"), 0);
  EXPECT_EQ(Pref("habilityDamage"), 1);
  Seconds(0.2);
  EXPECT_EQ(damage.text[0]->text, "LEVEL 1");
  EXPECT_EQ(damage.text[1]->text, "160");
  EXPECT_FALSE(damage.button->interactable);
  // The scale is checked after the wait because the button must be back at its normal size once
  // the purchase has played out.
  EXPECT_EQ(damage.gameObject().localScale(), glm::vec3(1));
  EXPECT_EQ(Cues("PlayGood"), 1);
}

TEST_F(Upgrades, BuyingTheLastLevelShowsTheMaxBadge) {
  Prefs().SetInt("gamesPlayed", 0);
  Prefs().SetInt("playerLevel", 1);
  // One below the top level, so a single purchase reaches 25.
  Prefs().SetInt("habilityDamage", 24);
  Prefs().SetInt("money", 100000);
  Start();
  powerButton& damage = Power(TypePower::Damage);
  damage.Compra();
  Seconds(0.2);
  EXPECT_EQ(Pref("habilityDamage"), 25);
  const int money = Pref("money");
  // The price is worked out from level 24, the level held before the purchase, not from the 25
  // reached by it.
  EXPECT_EQ(money, 100000 - HabilityPrice(damage.startPrice, damage.pricePlus, 24));
  EXPECT_TRUE(damage.maxLevel->activeSelf());
  EXPECT_FALSE(damage.GetIsInNormalMode());
  // At the top level another call changes neither the level nor the coins, although plenty of
  // coins are left.
  damage.Compra();
  EXPECT_EQ(Pref("habilityDamage"), 25);
  EXPECT_EQ(Pref("money"), money);
}

// The counter rises once for each unlocked button that cannot be afforded. Damage and Life both
// qualify, so it reads 2 after the first build, 4 after one refresh and 6 after the next. The
// sixth count falls on Life, which gets the offer while Damage stays grey.
TEST_F(Upgrades, TheSixthUnaffordableRefreshOffersAVideoThatGivesOneLevel) {
  Start();  // fresh: level 1, no coins; Damage and Life are unlocked and unaffordable
  EXPECT_EQ(Pref("habilityVideoFree"), 2);
  Start_().RefreshPricePowers();
  Start_().RefreshPricePowers();
  EXPECT_EQ(Pref("habilityVideoFree"), 6);
  powerButton& life = Power(TypePower::Life);
  powerButton& damage = Power(TypePower::Damage);
  EXPECT_TRUE(life.pricePanelFreeVideo->activeSelf());
  EXPECT_TRUE(life.button->interactable);
  EXPECT_FALSE(damage.pricePanelFreeVideo->activeSelf());
  EXPECT_FALSE(damage.button->interactable);

  // Frames pass before and after the press so that the scripted ads service is polled.
  Frames(2);
  life.Compra();
  EXPECT_EQ(Start_().powers.size(), 6u);
  // The panel remembers which power the video is for, so the reward can go to that power when the
  // answer arrives.
  EXPECT_EQ(Field(Start_(), "typePowerTryVideo"), "Life");
  Frames(2);
  EXPECT_EQ(AdCalls("show", "Rewarded_Android"), 1);
  // The reward raises Life by one level and the video count by one, and takes no coins.
  EXPECT_EQ(Pref("videoPowers"), 1);
  EXPECT_EQ(Pref("habilityLife"), 1);
  EXPECT_EQ(Pref("money"), 0);
}

// A grey or locked button refuses a purchase however Compra is reached, and a video look
// it had before does not survive turning grey or locked.
TEST_F(Upgrades, GreyAndLockedButtonsRefuseEvenADirectCompra) {
  // Each row is a short history of one Life button: an optional video offer, then a player level
  // and a balance followed by a refresh, then a balance the button has not been told about.
  struct Case {
    const char* name;
    bool videoFirst;   // bring Life to the free-video look first
    int playerLevel;   // written before the last refresh (Life unlocks at 1)
    int money;         // written before the last refresh
    int moneyAfter;    // written after it, without a refresh
  } cases[] = {
      {"grey after the video look", true, 1, 0, 0},
      {"locked after the video look", true, 0, 0, 0},
      {"locked with coins enough", false, 0, 100000, 100000},
      {"grey, then coins without a refresh", false, 1, 0, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp and TearDown are called by hand so that each row starts from an empty store, with its
    // own recorder and counter. The framework's own pair still surrounds the whole test.
    SetUp();
    Start();  // fresh: level 1, no coins, counter 2
    powerButton& life = Power(TypePower::Life);
    if (c.videoFirst) {
      // Two refreshes take the counter from 2 to 6, which puts the free-video look on Life.
      Start_().RefreshPricePowers();
      Start_().RefreshPricePowers();
      ASSERT_EQ(Field(life, "isVideo"), true);
    }
    Prefs().SetInt("playerLevel", c.playerLevel);
    Prefs().SetInt("money", c.money);
    // This refresh settles the look that the rest of the row relies on: it must clear the video
    // offer and leave the button not interactable.
    Start_().RefreshPricePowers();
    // Written after the refresh on purpose. In the last row the player has 100000 coins while the
    // button is still grey, so the purchase must be refused because of the look and not because of
    // the balance.
    Prefs().SetInt("money", c.moneyAfter);
    EXPECT_EQ(Field(life, "isVideo"), false);
    EXPECT_FALSE(life.button->interactable);
    Frames(2);
    // Called directly, without a pointer press, so the interactable flag alone cannot stop it; the
    // refusal has to come from Compra itself.
    life.Compra();
    Frames(30);
    EXPECT_EQ(AdCalls("show"), 0);
    EXPECT_EQ(Pref("habilityLife"), 0);
    EXPECT_EQ(Pref("money"), c.moneyAfter);
    // Adding the two counts checks in one go that neither sound was played.
    EXPECT_EQ(Cues("PlayGood") + Cues("PlayClick"), 0);
    TearDown();
  }
}

// The reward request is made on the panel directly, so Spin's own lock plays no part and the
// failed ad is what withholds the level.
TEST_F(Upgrades, AFailedVideoGivesNothing) {
  Start();
  Frames(2);
  // The outcome has to be set before the video is requested, since it decides how that show ends.
  ads_->SetShowOutcome(ScriptedAds::ShowOutcome::Fail);
  Start_().Video_reward_upgrade_hability(TypePower::Spin);
  Frames(2);
  EXPECT_EQ(Pref("videoPowers"), 0);
  EXPECT_EQ(Pref("habilitySpin"), 0);
}

using EndPanel = PanelsScene;

// Follows a win from the tank's death to the end of the animation. The total is 95 for damage, 100
// for the win and 100 for the money bonus, which makes 295.
TEST_F(EndPanel, AWinTalliesEveryRowAndWritesTheProfileOnce) {
  Start();
  Prefs().SetInt("habilityMoney", 2);
  GameManager::instance->AddDamageOtherTankValue(95);
  GameManager::instance->TankDied(TypeTank::Enemy);
  EXPECT_EQ(Pref("gamesPlayed"), 1);
  // A second death and a second Activate must not count the match again, so gamesPlayed stays at
  // 1.
  GameManager::instance->TankDied(TypeTank::Enemy);
  End().Activate();
  EXPECT_EQ(Pref("gamesPlayed"), 1);

  // Every value the damage row shows, frame by frame.
  std::vector<std::string> shown;
  // The row is sampled after every frame so that no step is missed. The leading zero and repeats
  // are dropped, which leaves the list of distinct values in order.
  for (int i = 0; i < 60 * 8; ++i) {
    Frames(1);
    const std::string& t = End().damage->text;
    if (t != "0" && (shown.empty() || shown.back() != t)) shown.push_back(t);
  }
  // The row counts in 30 equal whole steps and then shows the exact value. 95 / 30 is 3 in whole
  // numbers, so it shows 3, 6, up to 90, and a last entry of 95 makes up for the lost remainder.
  ASSERT_EQ(shown.size(), 31u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(shown[i], std::to_string(3 * (i + 1)));
  EXPECT_EQ(shown[30], "95");
  EXPECT_EQ(End().win->text, "100");
  EXPECT_EQ(End().moneyBonus->text, "100");
  EXPECT_EQ(End().total->text, "295");
  EXPECT_EQ(End().totalTotal, 295);
  EXPECT_EQ(Pref("money"), 295);
  EXPECT_EQ(Pref("lastGameResult"), 1);
  EXPECT_TRUE(End().winner);
  // The gain is drawn at random, so the test checks its range and then that the panel shows the
  // very number that was stored. The ranking started at 0, so the stored value is the gain itself.
  const int ranking = Pref("ranking");
  EXPECT_GE(ranking, 30);
  EXPECT_LT(ranking, 50);
  // Appended, not "+" + string: g++ 12 at -O3 warns falsely (-Wrestrict) on that insert.
  EXPECT_EQ(End().copasText->text, std::string("+").append(std::to_string(ranking)));
  const int exp = Pref("playerCurrentExp");
  EXPECT_EQ(End().expText->text, std::string("+").append(std::to_string(exp)).append(" EXP."));
  EXPECT_TRUE(End().ok->activeSelf());
  EXPECT_TRUE(End().routineVariableVideoBonus.running());
  EXPECT_FLOAT_EQ(End().back->color.a, 125.0f / 255.0f);
}


// Separates storing from showing. The profile must be complete as soon as the match ends, in a
// single transaction, and the animation that follows may display those values but not write them
// again.
TEST_F(EndPanel, TheWholeTallyIsStoredInOneTransactionWhenThePanelOpens) {
  for (const TypeTank died : {TypeTank::Enemy, TypeTank::Player}) {
    SCOPED_TRACE(died == TypeTank::Enemy ? "win" : "defeat");
    SetUp();
    // The logging store replaces the one from SetUp before the scene is built. The reference is
    // taken first because ownership then moves into SetPrefs.
    auto owned = std::make_unique<WriteLog>();
    WriteLog& store = *owned;
    SetPrefs(std::move(owned));
    Start();
    // A defeat takes at most 34 here, so starting at 60 keeps the result above the floor of zero
    // and lets the drawn amount be recovered by subtraction below.
    Prefs().SetInt("ranking", 60);
    Prefs().SetInt("habilityMoney", 2);
    GameManager::instance->AddDamageOtherTankValue(95);
    // Drops the writes made while preparing the match, so the log holds what the tank's death
    // causes.
    store.writes.clear();
    GameManager::instance->TankDied(died);

    // Every key of the tally, written at once and together: a crash now leaves the match
    // counted and paid, or neither.
    const std::vector<std::string> tallyKeys{"gamesPlayed", "lastGameResult", "playerCurrentExp", "ranking", "money"};
    std::set<std::string> written;
    std::set<int> scopes;
    // Each logged write carries the number of its transaction, with 0 for a write outside one.
    // Sets are used so that repeated keys and scopes count once.
    for (const auto& w : store.writes) {
      written.insert(w.key);
      scopes.insert(w.scope);
    }
    int stored = 0;
    for (const std::string& k : tallyKeys) stored += written.count(k) > 0;
    std::cout << "tally keys stored when the panel opens: " << stored << " of " << tallyKeys.size() << ", in "
              << scopes.size() << " write group(s)" << (scopes.count(0) ? " (some outside a transaction)" : "")
              << "\n";
    EXPECT_EQ(stored, static_cast<int>(tallyKeys.size()));
    EXPECT_EQ(scopes.size(), 1u);
    EXPECT_EQ(scopes.count(0), 0u) << "a write outside the transaction";
    const bool won = died == TypeTank::Enemy;
    // 95 damage and 100 money bonus in both cases, plus 100 for a win: 295 after a win and 195
    // after a defeat.
    const int total = 95 + (won ? 100 : 0) + 100;
    EXPECT_EQ(Pref("money"), total);
    EXPECT_EQ(Pref("lastGameResult"), won ? 1 : 0);
    const int exp = Pref("playerCurrentExp"), ranking = Pref("ranking");

    // The animation shows what is stored, at the moments it always did, and writes nothing
    // more; the coin counter moves once the total row is done.
    const size_t atOpen = store.writes.size();
    CanvasController& hud = *CanvasController::instance;
    // Four seconds in, the counter must still read 0 although the full total is already stored. It
    // is brought up to date later, by the time the ok button appears.
    Seconds(4);
    EXPECT_EQ(hud.money->text, "0");
    // Waits for the ok button for at most 480 frames, so a tally that never ends fails the checks
    // below instead of hanging the test.
    for (int i = 0; i < 60 * 4 && !End().ok->activeSelf(); ++i) Frames(1);
    EXPECT_EQ(hud.money->text, std::to_string(total));
    EXPECT_EQ(End().total->text, std::to_string(total));
    EXPECT_EQ(End().totalTotal, total);
    EXPECT_EQ(End().expText->text, std::string("+").append(std::to_string(exp)).append(" EXP."));
    // The panel shows the size of the change, so the change is worked out from the starting 60. A
    // stored 95 after a win gives 35 and the text "+35"; a stored 40 after a defeat gives 20 and
    // "-20".
    const int drawn = won ? ranking - 60 : 60 - ranking;
    EXPECT_EQ(End().copasText->text, std::string(won ? "+" : "-").append(std::to_string(drawn)));
    // The upper bounds are exclusive: a win draws 30 to 49 points, a defeat takes 15 to 34.
    EXPECT_GE(drawn, won ? 30 : 15);
    EXPECT_LT(drawn, won ? 50 : 35);
    EXPECT_GE(exp, won ? 35 : 10);
    EXPECT_LT(exp, won ? 50 : 25);
    std::set<std::string> later;
    // Writes of other keys during the animation are allowed; the tally's own keys must not turn up
    // again.
    for (size_t i = atOpen; i < store.writes.size(); ++i) later.insert(store.writes[i].key);
    for (const std::string& k : tallyKeys) EXPECT_EQ(later.count(k), 0u) << k << " written again as the tally counts";
    TearDown();
  }
}

// With a value below 30 the whole-number step is 29 / 30 = 0, so the thirty steps all show 0 and
// the exact value comes at the end.
TEST_F(EndPanel, RowsBelowThirtyShowZeroThenTheirValue) {
  Start();
  // Even the smallest loss, 15, is more than these 10 points, so the result must stop at zero
  // whatever is drawn.
  Prefs().SetInt("ranking", 10);
  GameManager::instance->AddDamageOtherTankValue(29);
  GameManager::instance->TankDied(TypeTank::Player);
  std::set<std::string> seen;
  for (int i = 0; i < 60 * 8; ++i) {
    Frames(1);
    // The text is collected only while the row is scaled up, since what it holds before it is
    // visible does not matter.
    if (End().damageParent->localScale().x > 0) seen.insert(End().damage->text);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"0", "29"}));
  EXPECT_EQ(Pref("ranking"), 0);  // a defeat never takes it below zero
  EXPECT_EQ(Pref("lastGameResult"), 0);
  EXPECT_EQ(Pref("money"), 29);
}

// Over many matches the experience of a win is 35 to 49 and of a defeat 10 to 24, each
// bound reached and none passed.
TEST_F(EndPanel, ExperienceDrawsSpanTheirWholeRangeAndNoMore) {
  struct Case {
    TypeTank died;
    int low, high;
  } cases[] = {{TypeTank::Enemy, 35, 49}, {TypeTank::Player, 10, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.died == TypeTank::Enemy ? "win" : "defeat");
    // Starting at the opposite extremes lets the first match set both bounds.
    int lowest = INT32_MAX, highest = INT32_MIN;
    for (int match = 0; match < 150; ++match) {
      SetUp();
      // A different fixed seed for each match gives varied draws that repeat exactly from run to
      // run. It has to follow SetUp, which seeds with 1.
      Rng().Seed(1000 + static_cast<uint64_t>(match));
      Start();  // fresh profile: level 1, no experience, 115 to the next level
      GameManager::instance->TankDied(c.died);
      const int exp = Pref("playerCurrentExp");
      lowest = std::min(lowest, exp);
      highest = std::max(highest, exp);
      TearDown();
    }
    // Equality, not just a range check: a draw that stops one short of a bound fails here as well
    // as one that goes past it.
    EXPECT_EQ(lowest, c.low);
    EXPECT_EQ(highest, c.high);
  }
}

// With a total of 0 a multiplier would have nothing to multiply, so the offer stays at zero scale
// and its routine does not run, while the ok button still appears.
TEST_F(EndPanel, ADefeatWithNothingEarnedOffersNoVideo) {
  Start();
  GameManager::instance->TankDied(TypeTank::Player);
  Seconds(8);
  EXPECT_EQ(End().totalTotal, 0);
  EXPECT_EQ(Pref("money"), 0);
  EXPECT_EQ(End().videoBonus->localScale().x, 0);
  EXPECT_FALSE(End().routineVariableVideoBonus.running());
  EXPECT_TRUE(End().ok->activeSelf());
  EXPECT_EQ(Pref("gamesPlayed"), 1);
}

// Goes through the four ways a video can end. The player must get the ok button back in all of
// them, and the stored money changes at once just for the first two.
TEST_F(EndPanel, TheMultiplierPaysOnCompletedAndSkippedVideosOnly) {
  struct Case {
    const char* name;
    ScriptedAds::ShowOutcome outcome;
    bool pays;
  } cases[] = {{"completed", ScriptedAds::ShowOutcome::Completed, true},
               {"skipped", ScriptedAds::ShowOutcome::Skipped, true},
               {"failed", ScriptedAds::ShowOutcome::Fail, false},
               {"never answered", ScriptedAds::ShowOutcome::Never, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ads_->SetShowOutcome(c.outcome);
    Start();
    GameManager::instance->TankDied(TypeTank::Enemy);  // total 100
    // Long enough for the tally to finish and the multiplier's slider to be running, which the
    // clicks below need.
    Seconds(7.5);
    ASSERT_EQ(Pref("money"), 100);
    End().ClickStopVideoBonus();
    // The second click must neither pick another multiplier nor start another video, as the single
    // show call below confirms.
    End().ClickStopVideoBonus();
    const int m = End().multiplierBonus;
    // The multiplier must match the place where the slider stopped, so what the player sees is
    // what is paid.
    EXPECT_EQ(m, PanelEnd::MultiplierFor(End().videoBonusSlider->value()));
    EXPECT_FALSE(End().routineVariableVideoBonus.running());
    EXPECT_FALSE(End().ok->activeSelf());
    Seconds(1.6);
    EXPECT_EQ(AdCalls("show", "Rewarded_Android"), 1);
    // The plain total was already stored, so the payment tops it up to the multiplied amount. With
    // a multiplier of 3, for example, 100 becomes 300 and not 400.
    EXPECT_EQ(Pref("money"), c.pays ? 100 * m : 100);
    EXPECT_EQ(Pref("videoBonus"), c.pays ? 1 : 0);
    EXPECT_EQ(End().videoBonus->activeSelf(), !c.pays);
    EXPECT_TRUE(End().ok->activeSelf());
    // A late answer pays if nothing has been paid yet, and a second one never pays again.
    End().ConfirmAds();
    End().ConfirmAds();
    // By now all four rows have been paid exactly once: the first two by the video's own answer,
    // the others by the first of the two direct calls.
    EXPECT_EQ(Pref("money"), 100 * m);
    TearDown();
  }
}

// The second press comes in the same frame and the ok button is already gone, so there is one
// click sound. The reload must not count another match either.
TEST_F(EndPanel, ContinueReloadsOnceAfterAShortPause) {
  Start();
  GameManager::instance->TankDied(TypeTank::Player);
  Seconds(8);
  End().Continue();
  End().Continue();
  EXPECT_FALSE(End().ok->activeSelf());
  EXPECT_EQ(Cues("PlayClick"), 1);
  Seconds(0.2);
  EXPECT_FALSE(End().gameObject().activeSelf());  // the new scene's panel, closed again
  EXPECT_EQ(Pref("gamesPlayed"), 1);
}

using Options = PanelsScene;

// Checks each switch in what is stored, what is shown and the service it controls. The order
// matters for vibration, where the new setting decides whether the feedback itself is felt.
TEST_F(Options, SwitchesWriteAtOnceAndApplyBeforeTheFeedback) {
  Start();
  PanelOptions& po = *Engine::Get().scene()->All<PanelOptions>().front();
  po.Activate();
  EXPECT_EQ(po.soundText->text, "ON");
  EXPECT_EQ(po.soundText->color, po.verde);
  EXPECT_EQ(po.version->text, std::string(AppVersion()));
  po.ClickSound();
  EXPECT_EQ(Pref("optionSound"), 0);
  EXPECT_EQ(po.soundText->text, "OFF");
  EXPECT_EQ(po.soundText->color, po.rojo);
  EXPECT_FLOAT_EQ(ListenerVolume(), 0.0f);
  po.ClickSound();
  EXPECT_FLOAT_EQ(ListenerVolume(), 1.0f);
  EXPECT_EQ(Pref("optionSound"), 1);

  // The count is taken first because the test compares differences: no buzz when switching off,
  // exactly one when switching back on.
  const size_t before = TheRecorder().vibrations.size();
  po.ClickVibration();
  EXPECT_FALSE(Vibrator::active);
  EXPECT_EQ(TheRecorder().vibrations.size(), before);  // switching off does not buzz
  po.ClickVibration();
  EXPECT_TRUE(Vibrator::active);
  EXPECT_EQ(TheRecorder().vibrations.size(), before + 1);

  po.ClickLuck();
  EXPECT_EQ(Pref("optionLuck"), 0);
  po.Close();
  EXPECT_FALSE(po.gameObject().activeSelf());
}

// A stored value that is neither 0 nor 1 must be handled too. Here 2 is shown as ON, yet the click
// writes 1 rather than 0.
TEST_F(Options, OddStoredValuesShowAndFlipByTheOnlyOnRule) {
  Start();
  PanelOptions& po = *Engine::Get().scene()->All<PanelOptions>().front();
  Prefs().SetInt("optionLuck", 2);
  Prefs().SetInt("optionVibration", 0);
  po.Activate();
  EXPECT_EQ(po.luckText->text, "ON");
  EXPECT_EQ(po.vibrationText->text, "OFF");
  po.ClickLuck();
  EXPECT_EQ(Pref("optionLuck"), 1);
}

}  // namespace
}  // namespace vt::test
