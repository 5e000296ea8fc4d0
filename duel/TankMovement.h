#pragma once
// Drifts a tank across the floor at a constant speed and bounces it off "wall" objects;
// each horizontal component of the direction is held between 0.1 and 1 in size, so a
// tank never runs along an axis or stalls between two parallel walls.
//
// Walls are only touched, never pushed against: the tank's centre keeps to `bounds`
// (the floor less the tank's radius). Reaching an edge turns the drift back inside as a
// wall contact does, and Confined() holds any other move (a shot's kick) to the same
// rectangle, so neither a kick nor a contact missed while already touching can carry a
// tank through a wall.
#include <glm/glm.hpp>

#include "platform/engine/component.h"

namespace vt {

class TankMovement : public Component {
  VT_COMPONENT(TankMovement)
 public:
  float constantVelocity = 1.5f;
  struct Rect {
    glm::vec2 min{-1e6f}, max{1e6f};
  };
  Rect bounds;  // x and z of the centre; the scene sets it, unbounded by default

  // `p` with its x and z held inside `bounds`.
  glm::vec3 Confined(glm::vec3 p) const;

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
