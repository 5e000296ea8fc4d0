/*
 * Plays the part of an advertising SDK with a queue of timed answers and one pretend video, both
 * driven by game time. Initialize, Load and Show check their preconditions at once, then queue an
 * answer or mark a video as wanted. Poll moves the clock, runs the answers that are due and then
 * opens, advances or ends the video. The close button reaches back through the overlay component
 * and raises a flag that Poll reads.
 */
#include "platform/services/desktop_ads.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"
#include "platform/services/stand_in_look.h"

namespace vt {

namespace {

// The close button's target: buttons are bound to an operation of a component by name.
class AdsVideoOverlay : public Component {
  VT_COMPONENT(AdsVideoOverlay)
 public:
  DesktopAds* sdk = nullptr;
  void Describe(Fields& f) override {
    f.Op("Close", [this] {
      // This only raises a flag, so the overlay is not destroyed from inside its own button's
      // handler; the next Poll ends the video.
      if (sdk) sdk->CloseVideo();
    });
  }
};

}  // namespace

DesktopAds::DesktopAds() {
  const Settings& s = TheSettings();
  config_.videoSeconds = s.adsVideoSeconds;
  config_.failLoads = s.adsFailLoads;
}

// The overlay lives in the scene but its button holds a raw pointer to this object, so it has to
// go when this object goes.
DesktopAds::~DesktopAds() {
  if (GameObject* o = video_.root.get()) o->scene().Destroy(*o);
}

// The due time counts from the last Poll: with now_ at 10 and a delay of 0.35 the call is due at
// 10.35, with a delay of 0 at the next Poll. The cast to void gives the complete object's address,
// which Forget compares, whichever listener base was passed in.
template <class Listener, class F>
void DesktopAds::Queue(Listener* listener, double delay, F call) {
  if (!listener) return;
  pending_.push_back({now_ + delay, dynamic_cast<const void*>(listener), [listener, call] { call(*listener); }});
}

void DesktopAds::Initialize(const std::string& gameId, bool testMode, AdsInitListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "init", .placement = "", .gameId = gameId, .testMode = testMode});
  if (gameId.empty()) {
    Queue(listener, config_.answerDelay, [](AdsInitListener& l) {
      l.OnInitializationFailed(AdsError::InternalError, "no game id in the settings");
    });
    return;
  }
  // Set before the answer is delivered, so a Load made straight after Initialize is accepted.
  initialised_ = true;
  Queue(listener, config_.answerDelay, [](AdsInitListener& l) { l.OnInitializationComplete(); });
}

void DesktopAds::Load(const std::string& placement, AdsLoadListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "load", .placement = placement, .gameId = "", .testMode = false});
  if (!initialised_) {
    Queue(listener, 0, [placement](AdsLoadListener& l) {
      l.OnAdFailedToLoad(placement, AdsError::NotInitialized, "load before initialisation");
    });
    return;
  }
  if (config_.failLoads) {
    Queue(listener, config_.answerDelay, [placement](AdsLoadListener& l) {
      l.OnAdFailedToLoad(placement, AdsError::NoFill, "desktop stand-in: loads fail (adsFailLoads)");
    });
    return;
  }
  // The placement becomes ready in the same call that tells the listener, so asking for a load
  // does not by itself make Show succeed.
  Queue(listener, config_.answerDelay, [this, placement](AdsLoadListener& l) {
    loaded_.insert(placement);
    l.OnAdLoaded(placement);
  });
}

void DesktopAds::Show(const std::string& placement, AdsShowListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "show", .placement = placement, .gameId = "", .testMode = false});
  auto fail = [&](AdsError e, std::string message) {
    Queue(listener, 0, [placement, e, message](AdsShowListener& l) { l.OnAdShowFailure(placement, e, message); });
  };
  if (!initialised_) return fail(AdsError::NotInitialized, "show before initialisation");
  if (showing_) return fail(AdsError::NotReady, "another video is on screen");
  if (!loaded_.count(placement)) return fail(AdsError::NotReady, "Placement " + placement + " is not ready");
  if (!Engine::Get().scene()) return fail(AdsError::InternalError, "no scene to show the video in");
  loaded_.erase(placement);  // a shown video has to be loaded again
  showing_ = true;
  closeAsked_ = false;
  // A fresh Video has started at -1, which tells Poll that the overlay is still to be built.
  video_ = Video{};
  video_.placement = placement;
  video_.listener = listener;
  video_.owner = dynamic_cast<const void*>(listener);
}

void DesktopAds::Forget(const void* listener) {
  for (auto& p : pending_)
    if (p.owner == listener) p.call = nullptr;
  // The video stays up and ends as usual, but reports to nobody.
  if (showing_ && video_.owner == listener) {
    video_.listener = nullptr;
    video_.owner = nullptr;
  }
}

GameObject* DesktopAds::overlay() const { return video_.root.get(); }

void DesktopAds::OpenVideo(double gameTime) {
  Scene& s = *Engine::Get().scene();
  s.BeginBuild();
  GameObject& root = ui::Root(s, "adsVideoOverlay", stand_in::kSortOrder);
  // Nothing behind the video can be pressed.
  ui::Backdrop(s, root, "adsVideoBack", stand_in::kVideoBack);
  ui::Panel(s, root, "adsVideoScreen", {0, 120}, {940, 560}, stand_in::kVideoScreen);
  ui::Caption(s, root, "adsVideoTitle", Tr("ads.title"), {0, 200}, 150);
  ui::Caption(s, root, "adsVideoNote", Tr("ads.note"), {0, 30}, 38, Color{1, 1, 1, 0.7f});
  ui::Panel(s, root, "adsVideoTrack", {0, -280}, {820, 56}, Color{1, 1, 1, 0.18f}, "ui/white");
  GameObject& bar = ui::Panel(s, root, "adsVideoBar", {0, -280}, {820, 56}, stand_in::kVideoBar, "ui/white");
  bar.Get<Image>()->filled = true;
  bar.Get<Image>()->SetFill(0);
  ui::Caption(s, root, "adsVideoHint", Tr("ads.hint"), {0, -380}, 34, Color{1, 1, 1, 0.6f});
  auto& target = root.Add<AdsVideoOverlay>();
  target.sdk = this;
  ui::CloseButton(s, root, "adsVideoClose", {430, 820}, target, "Close", /*shadow=*/false);
  s.EndBuild();
  video_.root = Handle<GameObject>(root);
  video_.bar = Handle<GameObject>(bar);
  video_.started = gameTime;
  if (video_.listener) video_.listener->OnAdShowStart(video_.placement);
}

// The state is cleared before the listener is told, so a Show made from inside OnAdShowComplete is
// not refused as a second video. The listener and placement are copied out first because the reset
// wipes them.
void DesktopAds::EndVideo(bool completed) {
  if (GameObject* o = video_.root.get()) o->scene().Destroy(*o);
  showing_ = false;
  AdsShowListener* l = video_.listener;
  const std::string placement = video_.placement;
  video_ = Video{};
  if (l) l->OnAdShowComplete(placement, completed ? ShowCompletion::Completed : ShowCompletion::Skipped);
}

void DesktopAds::Poll(double gameTime) {
  now_ = gameTime;
  // Calls made from inside a callback land in pending_ again and answer later.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->at <= gameTime + 1e-9) {
      // Due entries leave pending_ before any of them runs, because a callback may queue new ones
      // and growing the vector would invalidate the iterator.
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due)
    if (p.call) p.call();

  if (!showing_) return;
  if (video_.started < 0) {
    OpenVideo(gameTime);
    return;
  }
  if (!video_.root) {
    // The scene went away under the video (a reload): the viewer never saw it through.
    EndVideo(false);
    return;
  }
  // The lower bound keeps the division valid for a zero or negative setting. With 4 seconds and a
  // start at 10, the bar is a quarter full at 11 and the video completes at 14.
  const double seconds = std::max(0.1, config_.videoSeconds);
  const double progress = (gameTime - video_.started) / seconds;
  if (GameObject* b = video_.bar.get())
    if (auto* img = b->Get<Image>()) img->SetFill(static_cast<float>(std::min(1.0, progress)));
  // Closing is tested first, so a press noticed in the frame where the bar fills still counts as
  // Skipped.
  if (closeAsked_) EndVideo(false);
  else if (progress >= 1.0) EndVideo(true);
}

}  // namespace vt
