#include "duel/TankMovement.h"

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

void TankMovement::OnPhysics() {
  if (!active) return;
  const float x = refactorValue(directionGoing.x);
  const float z = refactorValue(directionGoing.z);
  directionGoing = {x, 0, z};
  const float dt = static_cast<float>(Engine::Get().time().fixedDeltaTime);
  GameObject& o = gameObject();
  o.SetPosition(o.position() + glm::vec3(x, 0, z) * dt * constantVelocity);
}

void TankMovement::OnContact(const Contact& contact) {
  GameObject* o = contact.other.get();
  if (!o || o->tag != "wall") return;
  const glm::vec3 g = Normalised(directionGoing);
  const glm::vec3 n = contact.normal;
  directionGoing = g - 2.0f * glm::dot(g, n) * n;
}

void TankMovement::Describe(Fields& f) {
  f("constantVelocity", constantVelocity)("directionGoing", directionGoing)("active", active);
  f.Op("SetActive", this, &TankMovement::SetActive);
}

}  // namespace vt
