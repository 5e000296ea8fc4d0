#include "app/scenario/headless_services.h"

#include "platform/http/scripted_http.h"
#include "platform/services/ads.h"
#include "platform/services/review.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/scripted_review.h"
#include "platform/services/scripted_share.h"
#include "platform/services/share.h"
#include "platform/services/system.h"
#include "platform/services/vibrator.h"
#include "protocol/endpoints.h"

namespace vt {

std::unique_ptr<ScriptedHttp> MakeGameHttp() {
  std::vector<ScriptedHttp::Endpoint> endpoints;
  // Name and path are copied into strings the client can own.
  for (const auto& e : kEndpoints) endpoints.push_back({std::string(e.name), std::string(e.path)});
  return std::make_unique<ScriptedHttp>(std::move(endpoints));
}

HeadlessServices InstallHeadless(HeadlessOptions options) {
  HeadlessServices s;
  if (!options.keepHttp) {
    auto http = MakeGameHttp();
    // The pointer is taken before the move, which leaves `http` null. The services below follow
    // the same order.
    s.http = http.get();
    SetHttp(std::move(http));
  }
  auto ads = std::make_unique<ScriptedAds>();
  s.ads = ads.get();
  SetAds(std::move(ads));
  auto review = std::make_unique<ScriptedReview>();
  s.review = review.get();
  SetReview(std::move(review));
  auto share = std::make_unique<ScriptedShare>();
  s.share = share.get();
  SetSharing(std::move(share));
  SetVibratorHw(std::make_unique<RecordingVibrator>());
  SetSystem(std::make_unique<HeadlessSystem>());
  return s;
}

}  // namespace vt
