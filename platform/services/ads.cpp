#include "platform/services/ads.h"

#include <cassert>

#include "platform/services/scripted_ads.h"

namespace vt {

const char* AdsErrorName(AdsError error) {
  switch (error) {
    case AdsError::Unknown: return "Unknown";
    case AdsError::NotInitialized: return "NotInitialized";
    case AdsError::NotReady: return "NotReady";
    case AdsError::NoFill: return "NoFill";
    case AdsError::Network: return "Network";
    case AdsError::InternalError: return "InternalError";
  }
  return "Unknown";
}

namespace {
std::unique_ptr<AdsSdk>& Current() {
  static std::unique_ptr<AdsSdk> sdk = std::make_unique<ScriptedAds>();
  return sdk;
}
}  // namespace

AdsSdk& Ads() { return *Current(); }

void SetAds(std::unique_ptr<AdsSdk> sdk) {
  assert(sdk && "SetAds needs an SDK");
  Current() = std::move(sdk);
}

}  // namespace vt
