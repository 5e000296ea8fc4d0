#pragma once
// Follows its target's position on all three axes, smoothed by a rate per second.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace vt {

class SuperFollow : public Component {
  VT_COMPONENT(SuperFollow)
 public:
  Handle<GameObject> target;
  float speed = 1;

  void OnFrame() override;
  void Describe(Fields& f) override;
};

}  // namespace vt
