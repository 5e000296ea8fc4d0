#pragma once
// The game's only contact with the advertising SDK: initialises it when the game scene
// starts, loads the rewarded and interstitial placements, shows a rewarded video when a
// panel asks and, when a show finishes (completed or skipped), counts it and pays the
// reward to the panel that asked. Failures are only logged.
#include <string>

#include "platform/engine/component.h"
#include "platform/services/ads.h"
#include "services/TypeAd.h"

namespace vt {

class AdManager : public Component,
                  public AdsInitListener,
                  public AdsLoadListener,
                  public AdsShowListener,
                  public RewardedVideos {
  VT_COMPONENT(AdManager)
 public:
  static Handle<AdManager> instance;

  std::string _androidGameId;
  std::string _iOSGameId;
  bool _testMode = false;
  std::string _androidAdUnitId = "Rewarded_Android";
  std::string _iOSAdUnitId = "Rewarded_Android";
  std::string _androidInterstitial = "Interstitial_Android";
  std::string _iosInterstitial = "Interstitial_iOS";
  TypeAd currentTypeAd = TypeAd::bonusMultiplier;

  void InitializeAds();
  void LoadAd();
  void ShowVideoReward(TypeAd _typeAd) override;
  void ShowInterstitial();

  void OnInitializationComplete() override;
  void OnInitializationFailed(AdsError error, const std::string& message) override;
  void OnAdLoaded(const std::string& adUnitId) override;
  void OnAdFailedToLoad(const std::string& adUnitId, AdsError error, const std::string& message) override;
  void OnAdShowFailure(const std::string& adUnitId, AdsError error, const std::string& message) override;
  void OnAdShowStart(const std::string&) override {}
  void OnAdShowClick(const std::string&) override {}
  void OnAdShowComplete(const std::string& adUnitId, ShowCompletion state) override;

  void OnCreate() override;
  void OnDestroy() override;
  void Describe(Fields& f) override;

 private:
  void Price();

  std::string _adUnitId;
  std::string _gameId;
  bool rewardOutstanding = false;  // a rewarded video was asked for and has not paid yet
};

}  // namespace vt

VT_ENUM_NAMES(vt::ShowCompletion, "Completed", "Skipped");
VT_ENUM_NAMES(vt::AdsError, "Unknown", "NotInitialized", "NotReady", "NoFill", "Network", "InternalError");
