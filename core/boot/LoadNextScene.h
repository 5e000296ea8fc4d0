#pragma once
// The boot scene's behaviour: holds the splash for at least 2 s and until the splash
// animation reports its end, then loads the scene "game".
#include "platform/engine/component.h"

namespace vt {

class LoadNextScene : public Component {
  VT_COMPONENT(LoadNextScene)
 public:
  // Called by the splash animation when it reaches its end.
  void NextScene() { animationFinished = true; }

  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  Routine rutineLoadNextScene();
  bool animationFinished = false;
};

}  // namespace vt
