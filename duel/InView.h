#pragma once
// Labels that float over the tanks (life bars, damage numbers, the YOU tag) are drawn on
// world-space canvases at their object's projected place; over a tank against a side wall
// they would hang past the view's edge.
#include "platform/engine/object.h"

namespace vt {

// Moves `o` along the main camera's right, the least that keeps the world-space canvases
// at or under it inside the view, `margin` canvas units from its edges; a label wider than
// the view is centred. A label is measured at its resting size (every local scale below
// `o` taken as 1, since labels pop in and swell by scaling) times `swell`, the most its
// animations make it grow: so it is placed before it grows, and does not slide while it
// pops in. Nothing moves without a camera.
void KeepInView(GameObject& o, float swell = 1, float margin = 12);

}  // namespace vt
