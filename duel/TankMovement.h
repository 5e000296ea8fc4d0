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
//
// The other tank is met as a wall is, without the bounce: a drift or a kick towards it
// stops where the two footprints (`radius` each) touch, the part along it goes on, and
// the direction is kept. While a kick carries a tank, the other keeps off its whole way.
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
  Handle<TankMovement> other;  // the other tank; none: nothing to stop at
  float radius = 0;            // of the footprint on the floor

  // `p` with its x and z held inside `bounds`.
  glm::vec3 Confined(glm::vec3 p) const;
  // Where a move from `from` towards `to` ends: inside `bounds` and short of the other tank.
  glm::vec3 Blocked(glm::vec3 from, glm::vec3 to) const;
  // A kick is carrying the tank to `to` for `seconds`.
  void Kicked(glm::vec3 to, double seconds);

  void SetActive(bool _value) { active = _value; }
  glm::vec3 GetCurrentDirection() const { return directionGoing; }

  void OnStart() override;
  void OnPhysics() override;
  void OnContact(const Contact& contact) override;
  void Describe(Fields& f) override;

 private:
  friend class TankMovementProbe;  // tests
  static float refactorValue(float _value);

  // How far the footprint's centre is from the segment the other tank takes up (its place,
  // and the rest of a kick's way), on the floor, and the nearest point of that segment.
  float Clearance(glm::vec3 p, glm::vec2& nearest) const;

  glm::vec3 directionGoing{0};
  bool active = true;
  glm::vec3 kickTo{0};
  double kickUntil = -1;
};

}  // namespace vt
