/*
 * Ties the two physics components to the scene's PhysicsWorld: they register with it on creation,
 * and the impulses asked for by game code are summed here until the world's next step takes them.
 */
#include <cassert>
#include <cmath>

#include "platform/engine/object.h"
#include "platform/physics/physics.h"

namespace vt {

namespace {
// Used only in assertions, which vanish under NDEBUG; hence maybe_unused.
[[maybe_unused]] bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void Collider::OnCreate() { scene().System<PhysicsWorld>().Add(*this); }

// A world not made yet finds this when the object's first collider joins it.
void Rigidbody::OnCreate() {
  if (PhysicsWorld* w = scene().FindSystem<PhysicsWorld>()) w->Add(*this);
}

void Collider::Describe(Fields& f) {
  f("shape", shape)("size", size)("center", center)("radius", radius)("height", height)("isTrigger", isTrigger);
}

void Rigidbody::AddImpulse(glm::vec3 worldImpulse) {
  assert(Finite(worldImpulse) && "Rigidbody::AddImpulse: the impulse is not a finite vector");
  // Added, not assigned: two calls with (0, 1, 0) before a step push with (0, 2, 0).
  pendingImpulse_ += worldImpulse;
}

void Rigidbody::AddTorqueImpulse(glm::vec3 localAxes) {
  assert(Finite(localAxes) && "Rigidbody::AddTorqueImpulse: the torque is not a finite vector");
  pendingTorque_ += localAxes;
}

void Rigidbody::Describe(Fields& f) {
  f("isKinematic", isKinematic)("useGravity", useGravity)("mass", mass)("velocity", velocity_)(
      "angularVelocity", angularVelocity_);
}

}  // namespace vt
