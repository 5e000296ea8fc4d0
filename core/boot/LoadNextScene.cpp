/*
 * A routine begun at scene start waits on the clock, then on a flag, and then changes scene.
 */
#include "core/boot/LoadNextScene.h"

#include "platform/engine/engine.h"

namespace vt {

void LoadNextScene::OnStart() { StartRoutine(rutineLoadNextScene()); }

Routine LoadNextScene::rutineLoadNextScene() {
  // A flag raised during this wait is kept: an animation ending at 0.5 s loads at 2 s, one ending
  // at 3 s at about 3 s.
  co_await Wait(2);
  co_await WaitUntil([this] { return animationFinished; });
  Engine::Get().LoadScene("game");
}

void LoadNextScene::Describe(Fields& f) {
  f("animationFinished", animationFinished);
  f.Op("NextScene", [this] { NextScene(); });
}

}  // namespace vt
