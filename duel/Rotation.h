#pragma once
// Turns its object about its own axes at a constant speed while enabled.
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace vt {

class Rotation : public Component {
  VT_COMPONENT(Rotation)
 public:
  glm::vec3 rotation{0};  // degrees per second about own x, y, z

  void OnFrame() override;
  void Describe(Fields& f) override;
};

}  // namespace vt
