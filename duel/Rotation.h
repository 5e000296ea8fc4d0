#pragma once
// Turns its object about its own axes at a constant speed while enabled.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "platform/engine/component.h"

namespace vt {

class Rotation : public Component {
  VT_COMPONENT(Rotation)
 public:
  glm::vec3 rotation{0};  // degrees per second about own x, y, z

  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  // The turn of one frame, kept with the angles it was made of: frames of one length at one
  // speed make the same turn, and a quaternion from angles costs six sines and cosines.
  glm::vec3 stepOf_{std::numeric_limits<float>::quiet_NaN()};
  glm::quat turn_{1, 0, 0, 0};
};

}  // namespace vt
