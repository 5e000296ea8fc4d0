#pragma once
// Drifts a tank across the floor at a constant speed and bounces it off "wall" objects;
// each horizontal component of the direction is held between 0.1 and 1 in size, so a
// tank never runs along an axis or stalls between two parallel walls.
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace vt {

class TankMovement : public Component {
  VT_COMPONENT(TankMovement)
 public:
  float constantVelocity = 1.5f;

  void SetActive(bool _value) { active = _value; }
  glm::vec3 GetCurrentDirection() const { return directionGoing; }

  void OnStart() override;
  void OnPhysics() override;
  void OnContact(const Contact& contact) override;
  void Describe(Fields& f) override;

 private:
  friend class TankMovementProbe;  // tests
  static float refactorValue(float _value);

  glm::vec3 directionGoing{0};
  bool active = true;
};

}  // namespace vt
