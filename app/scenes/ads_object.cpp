/*
 * Creates the "adManager" object and copies both platforms' game ids and the test flag from the
 * settings into its AdManager.
 */
#include "app/scenes/panels.h"
#include "platform/engine/settings.h"
#include "services/AdManager.h"

namespace vt {

AdManager& BuildAdManager(Scene& s) {
  GameObject& o = s.Create("adManager");
  auto& ads = o.Add<AdManager>();
  const Settings& cfg = TheSettings();
  ads._androidGameId = cfg.androidGameId;
  ads._iOSGameId = cfg.iosGameId;
  ads._testMode = cfg.adsTestMode;
  return ads;
}

}  // namespace vt
