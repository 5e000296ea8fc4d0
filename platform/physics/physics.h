#pragma once
// Rigid bodies and contacts on Bullet 3.
//
// One PhysicsWorld per scene (scene.System<PhysicsWorld>(), made by the first Collider).
// The engine calls PhysicsStep(0.02) after every component's OnPhysics of that step. One
// step, in this order:
//   1. bodies of destroyed objects are dropped; colliders switched off (component
//      disabled or object inactive) leave the simulation, switched on ones join it;
//      changed shapes, scales and kinematic/dynamic switches are applied
//   2. static and kinematic bodies take their object's world pose; a dynamic body takes
//      it too when game code moved the object since the last step; queued impulses apply
//   3. Bullet steps exactly dt, in one substep
//   4. dynamic bodies write their pose back into their objects (world pose -> local)
//   5. contacts: every pair that touches now and did not touch in the previous step gets
//      OnContact on both objects, pairs in the order their bodies were made. The normal
//      is the one at the deepest point, from the other body towards the receiver; the
//      point is the mean of the touching points. A receiver whose colliders a callback
//      of this step switched off (or whose object it deactivated) gets no more contacts
//      from this step; Destroy is queued, so it does not stop them.
// Game code therefore never changes Bullet's lists: every change it makes (SetEnabled,
// SetKinematic, Destroy, new colliders) is read at the start of the next step.
//
// Colliders of one object form one body. An object with a Rigidbody is kinematic (moved
// only by setting its position and rotation; never pushed by anything) or dynamic (moved
// by gravity, impulses and contacts). Without a Rigidbody the body is static; setting the
// object's position still moves it. Every pair of bodies can touch except static-static,
// so kinematic movers report contacts with walls and with each other.
//
// Axes and units as in object.h: metres, y up; gravity (0, -9.81, 0).
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"

namespace vt {

class Collider;
class Rigidbody;

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  void PhysicsStep(double dt) override;

  // Two colliders closer than this (or overlapping) touch.
  static constexpr float kTouchDistance = 0.01f;
  static constexpr glm::vec3 kGravity{0, -9.81f, 0};

  // Bodies currently in the simulation (colliders switched off do not count).
  int bodyCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  void Add(Collider& collider);
  void Add(Rigidbody& rigidbody);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Collider : public Component {
  VT_COMPONENT(Collider)
 public:
  enum class Shape { Box, Sphere, Capsule, Cylinder, ConvexHull };

  // All in the object's local space, then scaled by its lossy scale. Capsules and
  // cylinders stand along local y; a sphere, capsule or cylinder takes the largest
  // scale of the axes its radius spans, so it stays round.
  Shape shape = Shape::Box;
  glm::vec3 size{1};    // Box: edge lengths
  glm::vec3 center{0};  // offset of the shape from the object's origin
  float radius = 0.5f;  // Sphere, Capsule, Cylinder
  float height = 2;     // Capsule (caps included), Cylinder
  MeshRef mesh;         // ConvexHull: the hull of its vertex positions
  // Reports contacts but neither pushes nor is pushed. An object whose switched-on
  // colliders are all triggers is a trigger.
  bool isTrigger = false;

  void OnCreate() override;
  void Describe(Fields& f) override;
};

class Rigidbody : public Component {
  VT_COMPONENT(Rigidbody)
 public:
  bool isKinematic = true;
  bool useGravity = true;
  float mass = 1;                  // kilograms
  float linearDamping = 0;         // share of the speed lost per second
  float angularDamping = 0.05f;
  float maxAngularVelocity = 7;    // radians per second; kept under it after impulses

  // Switches between kinematic and dynamic at the start of the next step, keeping the
  // object's pose; a body made dynamic starts at rest, then takes the impulses queued.
  void SetKinematic(bool kinematic) { isKinematic = kinematic; }
  // Queued for the next step; applied only if the body is dynamic by then.
  void AddImpulse(glm::vec3 worldImpulse);
  // About the object's own axes (x right, y up, z forward), as of the next step.
  void AddTorqueImpulse(glm::vec3 localAxes);

  void OnCreate() override;

  // World velocities after the last step (a kinematic body's come from its movement).
  glm::vec3 velocity() const { return velocity_; }
  glm::vec3 angularVelocity() const { return angularVelocity_; }  // radians per second

  void Describe(Fields& f) override;

 private:
  friend class PhysicsWorld;
  glm::vec3 pendingImpulse_{0};
  glm::vec3 pendingTorque_{0};
  glm::vec3 velocity_{0};
  glm::vec3 angularVelocity_{0};
};

}  // namespace vt

VT_ENUM_NAMES(vt::Collider::Shape, "Box", "Sphere", "Capsule", "Cylinder", "ConvexHull");
