#pragma once
// The reward kind of a rewarded video, and the one door through which the panels ask for
// a video. The panels sit in a library below the ads service, so they cannot name
// AdManager; it registers itself here instead, and this header needs no linking.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/value.h"

namespace vt {

enum class TypeAd { habilityUpgrade = 0, bonusMultiplier = 1, redemReward = 2 };

class RewardedVideos {
 public:
  virtual ~RewardedVideos() = default;
  virtual void ShowVideoReward(TypeAd _typeAd) = 0;

  // The ads service of the running scene, or null when there is none (or it was
  // destroyed with an earlier scene).
  static RewardedVideos* Current() { return dynamic_cast<RewardedVideos*>(registered().get()); }
  static void Register(Component& service) { registered() = Handle<Component>(service); }

 private:
  static Handle<Component>& registered() {
    static Handle<Component> h;
    return h;
  }
};

}  // namespace vt

VT_ENUM_NAMES(vt::TypeAd, "habilityUpgrade", "bonusMultiplier", "redemReward");
