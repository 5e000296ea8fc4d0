#pragma once
// The splash animation of the boot scene: the game's name bounces in, a tank rolls under
// it, and at the end the animation reports to LoadNextScene.
#include <optional>

#include "core/boot/LoadNextScene.h"
#include "platform/engine/component.h"

namespace vt {

class SplashAnimation : public Component {
  VT_COMPONENT(SplashAnimation)
 public:
  Handle<GameObject> title;
  Handle<GameObject> subtitle;
  Handle<GameObject> badge;
  Handle<LoadNextScene> loader;
  double length = 2.6;  // seconds until the animation reports its end

  // Headless runs may set when the end is reported: a number of seconds, nullopt for
  // never, or a negative number for the animation's own length.
  static void SetReportOverride(std::optional<double> seconds);

  void OnStart() override;
  void Describe(Fields& f) override;
};

}  // namespace vt
