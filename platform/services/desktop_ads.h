#pragma once
// The desktop stand-in for the advertising SDK, visible and honest: initialise and load
// answer after a short delay; a show puts a full-screen pretend video over the running
// scene (dark backdrop, "VIDEO" title, a progress bar that fills over the settings'
// adsVideoSeconds, a close button). Watching to the end reports Completed; closing early
// reports Skipped. With the setting adsFailLoads every load fails with NoFill, so every
// show then fails with NotReady. Calls are recorded in TheRecorder().ads like the headless
// SDK's; callbacks arrive only inside Poll.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/services/ads.h"

namespace vt {

class GameObject;

class DesktopAds : public AdsSdk {
 public:
  struct Config {
    double answerDelay = 0.35;  // seconds of game time before init and load answer
    double videoSeconds = 4;
    bool failLoads = false;
  };
  DesktopAds();  // from TheSettings()
  explicit DesktopAds(Config config) : config_(config) {}
  ~DesktopAds() override;

  void Initialize(const std::string& gameId, bool testMode, AdsInitListener* listener) override;
  void Load(const std::string& placement, AdsLoadListener* listener) override;
  void Show(const std::string& placement, AdsShowListener* listener) override;
  void Forget(const void* listener) override;
  void Poll(double gameTime) override;

  // The video on screen, if any (for tests): its root object.
  GameObject* overlay() const;
  // What the close button does.
  void CloseVideo() { closeAsked_ = true; }

 private:
  struct Pending {
    double at;  // game time; < 0 means "at the next Poll"
    const void* owner;
    std::function<void()> call;
  };
  struct Video {
    std::string placement;
    AdsShowListener* listener = nullptr;
    const void* owner = nullptr;
    Handle<GameObject> root;
    Handle<GameObject> bar;
    double started = -1;
  };
  template <class Listener, class F>
  void Queue(Listener* listener, double delay, F call);
  void OpenVideo(double gameTime);
  void EndVideo(bool completed);

  Config config_;
  double now_ = 0;
  bool initialised_ = false;
  std::set<std::string> loaded_;
  std::vector<Pending> pending_;
  bool showing_ = false;
  bool closeAsked_ = false;
  Video video_;
};

}  // namespace vt
