#pragma once
// The tank as the shop pictures show it: hull and turret take the skin's two materials,
// the tracks and barrel stay dark metal.
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"

namespace vt::skintool {

struct TankParts {
  MeshRenderer* hull = nullptr;
  MeshRenderer* turret = nullptr;
};

TankParts BuildTank(Scene& scene, GameObject& root);

}  // namespace vt::skintool
