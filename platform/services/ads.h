#pragma once
// The advertising SDK as the game uses it: initialise, load and show placements, with
// answers through listener callbacks. Every callback is delivered inside Poll(), which the
// frame driver calls once per frame on the main thread, never from inside the request call.
#include <memory>
#include <string>

namespace vt {

enum class AdsError { Unknown, NotInitialized, NotReady, NoFill, Network, InternalError };
// The enumerator's name, e.g. "NotReady".
const char* AdsErrorName(AdsError error);

enum class ShowCompletion { Completed, Skipped };

class AdsInitListener {
 public:
  virtual ~AdsInitListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(AdsError error, const std::string& message) = 0;
};

class AdsLoadListener {
 public:
  virtual ~AdsLoadListener() = default;
  virtual void OnAdLoaded(const std::string& adUnitId) = 0;
  virtual void OnAdFailedToLoad(const std::string& adUnitId, AdsError error, const std::string& message) = 0;
};

class AdsShowListener {
 public:
  virtual ~AdsShowListener() = default;
  virtual void OnAdShowFailure(const std::string& adUnitId, AdsError error, const std::string& message) = 0;
  virtual void OnAdShowStart(const std::string& adUnitId) = 0;
  virtual void OnAdShowClick(const std::string& adUnitId) = 0;
  virtual void OnAdShowComplete(const std::string& adUnitId, ShowCompletion state) = 0;
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  // Reports completion or failure once. A null listener gets nothing.
  virtual void Initialize(const std::string& gameId, bool testMode, AdsInitListener* listener) = 0;
  // Reports loaded or failed to load.
  virtual void Load(const std::string& placement, AdsLoadListener* listener) = 0;
  // Reports failure, or start (maybe click) then completion with its state.
  virtual void Show(const std::string& placement, AdsShowListener* listener) = 0;
  // Drops every pending callback to `listener`, which is about to be destroyed. Pass the
  // complete object's address (`this` of the most-derived class): the SDK keys listeners
  // by complete object, so one object serving all three roles is forgotten in one call,
  // also from inside a callback.
  virtual void Forget(const void* listener) = 0;
  // Delivers callbacks; once per frame on the main thread, with the game time in seconds.
  virtual void Poll(double gameTime) = 0;
};

// The process-wide SDK. Until SetAds is called it is a ScriptedAds with its defaults.
AdsSdk& Ads();
void SetAds(std::unique_ptr<AdsSdk> sdk);

}  // namespace vt
