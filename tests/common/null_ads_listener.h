#pragma once
// An ads listener that hears everything and does nothing, for tests that open the desktop
// stand-in's video only to look at it.
#include "platform/services/ads.h"

namespace vt::test {

struct NullAdsListener : AdsInitListener, AdsLoadListener, AdsShowListener {
  void OnInitializationComplete() override {}
  void OnInitializationFailed(AdsError, const std::string&) override {}
  void OnAdLoaded(const std::string&) override {}
  void OnAdFailedToLoad(const std::string&, AdsError, const std::string&) override {}
  void OnAdShowFailure(const std::string&, AdsError, const std::string&) override {}
  void OnAdShowStart(const std::string&) override {}
  void OnAdShowClick(const std::string&) override {}
  void OnAdShowComplete(const std::string&, ShowCompletion) override {}
};

}  // namespace vt::test
