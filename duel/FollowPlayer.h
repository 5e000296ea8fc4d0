#pragma once
// Follows its target along x only and keeps turning to face the world origin, both
// smoothed by a rate per second (for a camera or a prop that tracks the player's tank).
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace vt {

class FollowPlayer : public Component {
  VT_COMPONENT(FollowPlayer)
 public:
  Handle<GameObject> target;
  float velocity = 1;
  float velocityRotation = 1;

  void OnFrame() override;
  void Describe(Fields& f) override;
};

}  // namespace vt
