#pragma once
// A scene shaped like the game's duel: a lit floor, walls, two tanks, props, a burst of
// particles and a canvas with labels, a button, a life bar and a slider. Used by the
// render benchmark and the screenshot demo.
#include "platform/engine/scene.h"

namespace vt::bench {

void BuildDuelLikeScene(Scene& scene);

}  // namespace vt::bench
