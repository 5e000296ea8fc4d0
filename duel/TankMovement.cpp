#include "duel/TankMovement.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"

namespace vt {
namespace {
glm::vec3 Normalised(glm::vec3 v) {
  const float len = glm::length(v);
  return len > 0.00001f ? v / len : glm::vec3(0);
}

glm::vec3 RandomFlat() {
  const float x = Rng().Range(-1.0f, 1.0f);
  const float z = Rng().Range(-1.0f, 1.0f);
  return Normalised({x, 0, z});
}
}  // namespace

void TankMovement::OnStart() {
  const glm::vec3 a = RandomFlat();
  const glm::vec3 b = RandomFlat();
  directionGoing = a - 2.0f * glm::dot(a, b) * b;
}

float TankMovement::refactorValue(float _value) {
  if (_value >= 1) return 1;
  if (_value >= 0.1f) return _value;
  if (_value >= 0) return 0.1f;
  if (_value > -0.1f) return -0.1f;
  if (_value >= -1) return _value;
  return -1;
}

glm::vec3 TankMovement::Confined(glm::vec3 p) const {
  p.x = std::clamp(p.x, bounds.min.x, bounds.max.x);
  p.z = std::clamp(p.z, bounds.min.y, bounds.max.y);
  return p;
}

void TankMovement::OnPhysics() {
  if (!active) return;
  float x = refactorValue(directionGoing.x);
  float z = refactorValue(directionGoing.z);
  const float dt = static_cast<float>(Engine::Get().time().fixedDeltaTime);
  GameObject& o = gameObject();
  const glm::vec3 want = o.position() + glm::vec3(x, 0, z) * dt * constantVelocity;
  const glm::vec3 p = Confined(want);
  // At an edge the drift turns back inside, whatever a contact did or missed.
  if (p.x != want.x) x = p.x < want.x ? -std::abs(x) : std::abs(x);
  if (p.z != want.z) z = p.z < want.z ? -std::abs(z) : std::abs(z);
  directionGoing = {x, 0, z};
  o.SetPosition(p);
}

void TankMovement::OnContact(const Contact& contact) {
  GameObject* o = contact.other.get();
  if (!o || o->tag != "wall") return;
  const glm::vec3 g = Normalised(directionGoing);
  const glm::vec3 n = contact.normal;  // from the wall towards this tank
  // Mirrored only when heading into the wall: a tank already turned back by the edge of
  // its bounds, or kicked onto a wall it is leaving, would be sent back through it.
  if (glm::dot(g, n) < 0) directionGoing = g - 2.0f * glm::dot(g, n) * n;
}

void TankMovement::Describe(Fields& f) {
  f("constantVelocity", constantVelocity)("boundsMin", bounds.min)("boundsMax", bounds.max)("directionGoing", directionGoing)("active", active);
  f.Op("SetActive", this, &TankMovement::SetActive);
  f.Op("GetCurrentDirection", this, &TankMovement::GetCurrentDirection);
  f.Op("refactorValue", &TankMovement::refactorValue);
}

}  // namespace vt
