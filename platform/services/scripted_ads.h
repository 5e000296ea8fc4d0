#pragma once
// The headless SDK: records every call in TheRecorder().ads and answers as scripted, all
// callbacks of a call at the next Poll (one frame after the request). The scripted show
// outcome alone decides a show, whether or not the placement was loaded:
//   Completed / Skipped  OnAdShowStart, then OnAdShowComplete with that state
//   Fail                 OnAdShowFailure with NotReady
//   Never                nothing
// A failed initialisation reports InternalError, a failed load NoFill.
#include <functional>
#include <vector>

#include "platform/services/ads.h"

namespace vt {

class ScriptedAds : public AdsSdk {
 public:
  enum class ShowOutcome { Completed, Skipped, Fail, Never };

  // Apply to calls made after them.
  void SetInitOk(bool ok) { initOk_ = ok; }
  void SetLoadOk(bool ok) { loadOk_ = ok; }
  void SetShowOutcome(ShowOutcome outcome) { showOutcome_ = outcome; }

  void Initialize(const std::string& gameId, bool testMode, AdsInitListener* listener) override;
  void Load(const std::string& placement, AdsLoadListener* listener) override;
  void Show(const std::string& placement, AdsShowListener* listener) override;
  void Forget(const void* listener) override;
  void Poll(double gameTime) override;

 private:
  struct Callback {
    const void* owner;  // the listener's complete object
    std::function<void()> call;
  };
  template <class Listener, class F>
  void Queue(Listener* listener, F call);

  bool initOk_ = true;
  bool loadOk_ = true;
  ShowOutcome showOutcome_ = ShowOutcome::Completed;
  std::vector<Callback> pending_;     // for the next Poll
  std::vector<Callback> delivering_;  // the ones of the Poll running now
};

}  // namespace vt
