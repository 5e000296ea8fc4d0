/*
 * Names the ad errors and gives access to the one AdsSdk of the process, held in a service slot.
 */
#include "platform/services/ads.h"

#include <cassert>

#include "platform/services/scripted_ads.h"
#include "platform/engine/service_slot.h"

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
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

AdsSdk& Ads() { return *ServiceSlot<AdsSdk, ScriptedAds>(); }

void SetAds(std::unique_ptr<AdsSdk> sdk) { InstallService<AdsSdk, ScriptedAds>(std::move(sdk)); }

}  // namespace vt
