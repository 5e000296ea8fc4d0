/*
 * Answers ad calls from scripted outcomes. Initialize, Load and Show record the call, choose the
 * answer from the settings in force at that moment and pass it to Queue, which keeps it until
 * Poll. Poll moves the waiting answers to a second list and runs them in order, while Forget can
 * cancel answers in either list.
 */
#include "platform/services/scripted_ads.h"

#include "platform/engine/recorder.h"

namespace vt {

template <class Listener, class F>
void ScriptedAds::Queue(Listener* listener, F call) {
  // A null listener gets no answer, though the call has already been recorded.
  if (!listener) return;
  // dynamic_cast to void* yields the complete object whichever listener role we were given.
  pending_.push_back({dynamic_cast<const void*>(listener), [listener, call] { call(*listener); }});
}

void ScriptedAds::Initialize(const std::string& gameId, bool testMode, AdsInitListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "init", .placement = "", .gameId = gameId, .testMode = testMode});
  if (initOk_) {
    Queue(listener, [](AdsInitListener& l) { l.OnInitializationComplete(); });
  } else {
    Queue(listener, [](AdsInitListener& l) {
      l.OnInitializationFailed(AdsError::InternalError, "scripted initialization failure");
    });
  }
}

void ScriptedAds::Load(const std::string& placement, AdsLoadListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "load", .placement = placement, .gameId = "", .testMode = false});
  if (loadOk_) {
    Queue(listener, [placement](AdsLoadListener& l) { l.OnAdLoaded(placement); });
  } else {
    Queue(listener, [placement](AdsLoadListener& l) {
      l.OnAdFailedToLoad(placement, AdsError::NoFill, "scripted load failure");
    });
  }
}

void ScriptedAds::Show(const std::string& placement, AdsShowListener* listener) {
  TheRecorder().ads.push_back({.frame = CurrentFrame(), .call = "show", .placement = placement, .gameId = "", .testMode = false});
  switch (showOutcome_) {
    case ShowOutcome::Completed:
    case ShowOutcome::Skipped: {
      ShowCompletion state = showOutcome_ == ShowOutcome::Completed ? ShowCompletion::Completed : ShowCompletion::Skipped;
      // Both answers run in the same Poll, start first. A Forget made inside OnAdShowStart still
      // cancels the completion.
      Queue(listener, [placement](AdsShowListener& l) { l.OnAdShowStart(placement); });
      Queue(listener, [placement, state](AdsShowListener& l) { l.OnAdShowComplete(placement, state); });
      break;
    }
    case ShowOutcome::Fail:
      Queue(listener, [placement](AdsShowListener& l) {
        l.OnAdShowFailure(placement, AdsError::NotReady, "Placement " + placement + " is not ready");
      });
      break;
    case ShowOutcome::Never:
      break;
  }
}

// Expects the address of the complete object, as Queue stored it. Entries are emptied rather than
// erased because Poll may be walking delivering_ by index.
void ScriptedAds::Forget(const void* listener) {
  for (auto* list : {&pending_, &delivering_}) {
    for (auto& c : *list) {
      if (c.owner == listener) c.call = nullptr;
    }
  }
}

void ScriptedAds::Poll(double) {
  // Calls made from inside a callback queue into pending_ and so answer a frame later.
  delivering_ = std::move(pending_);
  pending_.clear();
  for (size_t i = 0; i < delivering_.size(); ++i) {
    // Moved out before it runs, so a Forget from inside the callback clears the slot and not the
    // function being executed.
    if (auto call = std::move(delivering_[i].call)) call();
  }
  delivering_.clear();
}

}  // namespace vt
