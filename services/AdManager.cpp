#include "services/AdManager.h"

#include "core/ProfileKeys.h"
#include "menus/PanelEnd.h"
#include "menus/PanelGift.h"
#include "menus/PanelStart.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/prefs/prefs.h"

namespace vt {

Handle<AdManager> AdManager::instance;

namespace {

constexpr bool kRunsOnIos = false;  // no iOS build; the id is kept for the SDK's sake

void AddOne(const std::string& key) {
  PrefStore& p = Prefs();
  p.SetInt(key, static_cast<int32_t>(static_cast<uint32_t>(p.GetInt(key)) + 1u));
}

}  // namespace

void AdManager::OnCreate() {
  if (!instance) instance = Handle<AdManager>(this);
  RewardedVideos::Register(*this);
  _adUnitId = _androidAdUnitId;
  InitializeAds();
}

void AdManager::OnDestroy() { Ads().Forget(this); }

void AdManager::InitializeAds() {
  _gameId = kRunsOnIos ? _iOSGameId : _androidGameId;
  Ads().Initialize(_gameId, _testMode, this);
}

void AdManager::LoadAd() {
  // Every scene load goes through here: the file keeps these lines, the terminal is spared.
  log::Quiet("Loading Ad: " + _adUnitId);
  Ads().Load(_adUnitId, this);
  Ads().Load(_androidInterstitial, this);
}

void AdManager::ShowVideoReward(TypeAd _typeAd) {
  currentTypeAd = _typeAd;
  rewardOutstanding = true;
  Ads().Show(_adUnitId, this);
}

void AdManager::ShowInterstitial() { Ads().Show(_androidInterstitial, this); }

void AdManager::OnInitializationComplete() {
  LoadAd();
  log::Quiet("Ads initialization complete.");
}

void AdManager::OnInitializationFailed(AdsError error, const std::string& message) {
  Logf("Ads initialization failed: {} - {}", AdsErrorName(error), message);
}

void AdManager::OnAdLoaded(const std::string& adUnitId) { log::Quiet("Ad Loaded: " + adUnitId); }

void AdManager::OnAdFailedToLoad(const std::string& adUnitId, AdsError error, const std::string& message) {
  Logf("Error loading Ad Unit {}: {} - {}", adUnitId, AdsErrorName(error), message);
}

void AdManager::OnAdShowFailure(const std::string& adUnitId, AdsError error, const std::string& message) {
  Logf("Error showing Ad Unit {}: {} - {}", adUnitId, AdsErrorName(error), message);
}

void AdManager::OnAdShowComplete(const std::string&, ShowCompletion) {
  // One payout per request: an SDK that reports a show twice, or a completion with no
  // request of this scene behind it, must not pay again. Requests that overlap before a
  // completion share it (the kind of the last one), so a second tap never pays twice.
  // A failed show leaves the request open: the failure may belong to an overlapping show
  // while the first one still completes.
  if (!rewardOutstanding) {
    Log("ads: a show completed with no rewarded video asked for; nothing paid");
    return;
  }
  rewardOutstanding = false;
  // Skipped pays too: the game rewards every finished show.
  Price();
}

void AdManager::Price() {
  {
    // Counter and reward commit together, so a crash never counts a video it did not pay;
    // a panel that refuses the payout (nothing on offer, already declined or paid) leaves
    // its counter alone.
    PrefScope scope(Prefs());
    switch (currentTypeAd) {
      case TypeAd::habilityUpgrade:
        AddOne(ProfileKeys::PP_VIDEO_POWERS);
        if (auto* p = PanelStart::instance.get()) p->Confirm_reward_video();
        else Log("ads: no start panel for the upgrade video; nothing paid");
        break;
      case TypeAd::bonusMultiplier:
        if (auto* p = PanelEnd::instance.get()) {
          if (p->ConfirmAds()) AddOne(ProfileKeys::PP_VIDEO_BONUS);
        } else {
          Log("ads: no end panel for the multiplier video; nothing paid");
        }
        break;
      case TypeAd::redemReward:
        if (auto* p = PanelGift::instance.get()) {
          if (p->ConfirmVideoReward()) AddOne(ProfileKeys::PP_VIDEO_FREE_SKIN);
        } else {
          Log("ads: no gift panel for the gift video; nothing paid");
        }
        break;
    }
  }
  Ads().Load(_adUnitId, this);
}

void AdManager::Describe(Fields& f) {
  f("_androidGameId", _androidGameId)("_iOSGameId", _iOSGameId)("_testMode", _testMode);
  f("_androidAdUnitId", _androidAdUnitId)("_iOSAdUnitId", _iOSAdUnitId)("_androidInterstitial", _androidInterstitial);
  f("_iosInterstitial", _iosInterstitial)("_adUnitId", _adUnitId)("_gameId", _gameId)("currentTypeAd", currentTypeAd);
  f.Op("InitializeAds", [this] { InitializeAds(); });
  f.Op("LoadAd", [this] { LoadAd(); });
  f.Op("ShowVideoReward", this, &AdManager::ShowVideoReward);
  f.Op("ShowInterstitial", [this] { ShowInterstitial(); });
  f.Op("Price", this, &AdManager::Price);
  // The SDK's answers, so a scenario can deliver them as a misbehaving SDK would.
  f.Op("OnInitializationComplete", [this] { OnInitializationComplete(); });
  f.Op("OnAdLoaded", this, &AdManager::OnAdLoaded);
  f.Op("OnAdShowStart", this, &AdManager::OnAdShowStart);
  f.Op("OnAdShowClick", this, &AdManager::OnAdShowClick);
  f.Op("OnAdShowComplete", this, &AdManager::OnAdShowComplete);
  f.Op("OnAdShowFailure", this, &AdManager::OnAdShowFailure);
  f.Op("OnAdFailedToLoad", this, &AdManager::OnAdFailedToLoad);
  f.Op("OnInitializationFailed", this, &AdManager::OnInitializationFailed);
}

}  // namespace vt
