// Rules as tables: the multiplier zones, prices and keys, the tuning file, and the ads
// service's answers to each SDK outcome.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "menus/UpgradeTuning.h"
#include "tests/menus/panels_fixture.h"

namespace vt::test {
namespace {

// Checks the menus' small rules by calling them directly, and the ads service by running it in a
// scene. The tuning tests share a fixture that points VT_ASSETS_DIR at a scratch directory, so
// what Write puts there is what LoadUpgradeTuning reads; results are held against
// DefaultUpgradeTuning and the recorded log. The ads tests script an outcome on ads_ before the
// request that meets it, step frames so the answers arrive, then read the recorded ad calls, the
// log and the saved preferences.
TEST(MultiplierZones, BoundsOfEachZone) {
  // The zones mirror around the middle: 2, 3, 5, 3, 2. The values sit in pairs on both sides of
  // each bound, for example 0.378 gives 3 and 0.379 gives 5, so a bound that moves by more than a
  // few thousandths fails.
  struct Case {
    float v;
    int want;
  } cases[] = {{0.0f, 2},   {0.17f, 2},  {0.174f, 3}, {0.3f, 3},   {0.378f, 3}, {0.379f, 5}, {0.5f, 5},
               {0.591f, 5}, {0.592f, 3}, {0.7f, 3},   {0.806f, 3}, {0.807f, 2}, {1.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(PanelEnd::MultiplierFor(c.v), c.want);
  }
}

// The price is start + plus * level: 120 + 60 * 24 = 1560, and 500 - 100 * 3 = 200. INT32_MAX + 1
// must come out as INT32_MIN; signed overflow is undefined in C++, so the function can't rely on
// plain int arithmetic for this.
TEST(UpgradePrice, StartPlusStepPerLevelInWrappingInt32) {
  struct Case {
    const char* name;
    int32_t start, plus, level, want;
  } cases[] = {{"level 0 costs the start price", 100, 50, 0, 100},
               {"level 3 of 100 + 50", 100, 50, 3, 250},
               {"level 24", 120, 60, 24, 1560},
               {"wraps instead of overflowing", INT32_MAX, 1, 1, INT32_MIN},
               {"negative step", 500, -100, 3, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HabilityPrice(c.start, c.plus, c.level), c.want);
  }
}

TEST(UpgradeKeys, EachAbilityHasItsKeyAndStrayValuesFallBackToDamage) {
  struct Case {
    int value;
    const char* key;
  } cases[] = {{0, "habilityDamage"}, {1, "habilityCritic"}, {2, "habilityLife"}, {3, "habilitySpin"},
               {4, "habilityShield"}, {5, "habilityMoney"},  {6, "habilityDamage"}, {-1, "habilityDamage"}};
  // The keys are spelled out because preferences are stored under such names: renaming one would
  // cut a player off from the level saved under it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(HabilityKey(static_cast<TypePower>(c.value)), c.key);
  }
}

// Gives each test its own assets directory. The process id in its name keeps test processes that
// run at the same time out of each other's files.
class UpgradeTuningFile : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    dir_ = std::filesystem::temp_directory_path() / ("vt_menusA_tuning_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "tuning");
    const char* old = std::getenv("VT_ASSETS_DIR");
    // Copied into a string, because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    old_ = old ? old : "";
    setenv("VT_ASSETS_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("VT_ASSETS_DIR", old_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // is on disk before the next load.
  void Write(const std::string& text) { std::ofstream(dir_ / "tuning" / "upgrades.json") << text; }
  std::filesystem::path dir_;
  std::string old_;
};

TEST_F(UpgradeTuningFile, BadFilesAndEntriesFallBackToBuiltInValues) {
  const auto defaults = DefaultUpgradeTuning();
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* logged;
  } cases[] = {{"missing file", nullptr, "upgrades.json"},
               {"not json", "{\"upgrades\": [", "upgrades.json"},
               {"no list", "{\"prices\": 3}", "has no \"upgrades\" list"},
               {"short list", "{\"upgrades\": []}", "lacks upgrade 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line logged by an earlier case could satisfy the check at the end of this
    // one.
    log::ClearRecorded();
    // Makes the cases independent of their order; removing a file that isn't there is no error.
    std::filesystem::remove(dir_ / "tuning" / "upgrades.json");
    if (c.text) Write(c.text);
    const auto got = LoadUpgradeTuning();
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, defaults[i].type);
      EXPECT_EQ(got[i].startPrice, defaults[i].startPrice);
    }
    EXPECT_TRUE(log::Contains(c.logged));
  }
}

// Entries are matched by position and judged one at a time, so one bad entry costs only its own
// slot.
TEST_F(UpgradeTuningFile, OneMalformedEntryKeepsTheOthers) {
  Write(R"({"upgrades": [
    {"type": "Spin", "startPrice": 7, "pricePlus": 8, "levelUnlock": 9},
    {"type": "Life", "startPrice": "cheap", "pricePlus": 1, "levelUnlock": 1},
    {"type": "Nope", "startPrice": 1, "pricePlus": 1, "levelUnlock": 1}]})");
  const auto got = LoadUpgradeTuning();
  const auto defaults = DefaultUpgradeTuning();
  // Slot 0 takes the type from the file along with the numbers.
  EXPECT_EQ(got[0].type, TypePower::Spin);
  EXPECT_EQ(got[0].startPrice, 7);
  EXPECT_EQ(got[0].pricePlus, 8);
  EXPECT_EQ(got[0].levelUnlock, 9);
  // A string where a number belongs rejects entry 1, and an unknown type name rejects entry 2;
  // both slots keep their built-in values.
  EXPECT_EQ(got[1].startPrice, defaults[1].startPrice);
  EXPECT_EQ(got[2].type, defaults[2].type);
  EXPECT_TRUE(log::Contains("upgrade 1 is malformed"));
  EXPECT_TRUE(log::Contains("upgrade 2 is malformed"));
  // The file holds entries 0 to 2, so 3 is the first index it lacks.
  EXPECT_TRUE(log::Contains("lacks upgrade 3"));
}

// --- the ads service ---

using AdsService = PanelsScene;

TEST_F(AdsService, InitialisesWithTheSettingsAndLoadsBothPlacements) {
  Start();
  Frames(2);
  // One init and two loads make three calls. The assert ends the test here if they are absent,
  // before ads[0] is read.
  ASSERT_GE(TheRecorder().ads.size(), 3u);
  EXPECT_EQ(TheRecorder().ads[0].call, "init");
  EXPECT_EQ(TheRecorder().ads[0].gameId, TheSettings().androidGameId);
  EXPECT_EQ(AdCalls("load", "Rewarded_Android"), 1);
  EXPECT_EQ(AdCalls("load", "Interstitial_Android"), 1);
  // Loading ahead must not put an ad on screen; a show needs a request.
  EXPECT_EQ(AdCalls("show"), 0);
  EXPECT_TRUE(log::Contains("Loading Ad: Rewarded_Android"));
  EXPECT_TRUE(log::Contains("Ad Loaded: Rewarded_Android"));
  EXPECT_TRUE(log::Contains("Ad Loaded: Interstitial_Android"));
  EXPECT_TRUE(log::Contains("Ads initialization complete."));
}

TEST_F(AdsService, FailuresAreLoggedByErrorNameAndNothingElseHappens) {
  struct Case {
    const char* name;
    bool initOk, loadOk;
    ScriptedAds::ShowOutcome show;
    const char* line;
    // The count covers the whole case. A failed init loads nothing at the start, so the reload
    // after the finished show makes 1; a failed load makes 1 at the start plus 1 reload, 2; a
    // failed show leaves just the first, 1.
    int loads;  // rewarded loads after the show
  } cases[] = {
      {"init fails", false, true, ScriptedAds::ShowOutcome::Completed,
       "Ads initialization failed: InternalError - scripted initialization failure", 1},
      {"load fails", true, false, ScriptedAds::ShowOutcome::Completed,
       "Error loading Ad Unit Rewarded_Android: NoFill - scripted load failure", 2},
      {"show fails", true, true, ScriptedAds::ShowOutcome::Fail,
       "Error showing Ad Unit Rewarded_Android: NotReady - Placement Rewarded_Android is not ready", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The script must be in place before Start, since initialisation and the first loads follow
    // from it.
    ads_->SetInitOk(c.initOk);
    ads_->SetLoadOk(c.loadOk);
    ads_->SetShowOutcome(c.show);
    Start();
    Frames(2);
    AdManager::instance->ShowVideoReward(TypeAd::bonusMultiplier);
    Frames(2);
    EXPECT_TRUE(log::Contains(c.line));
    // A finished show reloads even when no panel was waiting; a failed one never does.
    EXPECT_EQ(AdCalls("load", "Rewarded_Android"), c.loads);
    // No stop button asked for this video, so the end panel pays nothing and it is not counted.
    EXPECT_EQ(Pref("videoBonus"), 0);
    TearDown();
  }
}

TEST_F(AdsService, TheRewardGoesToTheKindOfTheLastRequest) {
  Start();
  Frames(2);
  // This video never answers, so its request is still open when the second one replaces its kind.
  ads_->SetShowOutcome(ScriptedAds::ShowOutcome::Never);
  AdManager::instance->ShowVideoReward(TypeAd::bonusMultiplier);
  // A skipped video still reaches the reward dispatch, as the gift panel's log line below shows.
  ads_->SetShowOutcome(ScriptedAds::ShowOutcome::Skipped);
  AdManager::instance->ShowVideoReward(TypeAd::redemReward);
  Frames(2);
  // The gift kind was dispatched; with no gift panel it paid nothing, so neither counts.
  EXPECT_EQ(Pref("videoBonus"), 0);
  EXPECT_EQ(Pref("videoFreeSkin"), 0);
  EXPECT_TRUE(log::Contains("ads: no gift panel for the gift video; nothing paid"));
  // This line would mean that the reward had gone to the first request's kind.
  EXPECT_FALSE(log::Contains("PanelEnd: no multiplier video"));
  EXPECT_EQ(AdCalls("show", "Interstitial_Android"), 0);
}

}  // namespace
}  // namespace vt::test
