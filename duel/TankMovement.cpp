#include "duel/TankMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

float TankMovement::Clearance(glm::vec3 p, glm::vec2& nearest) const {
  const TankMovement* o = other.get();
  if (!o || !o->gameObject().activeInHierarchy()) return std::numeric_limits<float>::infinity();
  const glm::vec3 at = o->gameObject().position();
  const glm::vec2 a{at.x, at.z};
  const glm::vec2 b = Engine::Get().time().time < o->kickUntil ? glm::vec2{o->kickTo.x, o->kickTo.z} : a;
  const glm::vec2 q{p.x, p.z}, ab = b - a;
  const float len2 = glm::dot(ab, ab);
  nearest = len2 > 0 ? a + ab * std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : a;
  return glm::length(q - nearest) - radius - o->radius;
}

glm::vec3 TankMovement::Blocked(glm::vec3 from, glm::vec3 to) const {
  glm::vec3 p = Confined(to);
  glm::vec2 touch;
  if (Clearance(p, touch) >= 0) return p;
  const float gap = Clearance(from, touch);
  glm::vec2 n = glm::vec2{from.x, from.z} - touch;
  if (glm::length(n) < 1e-6f) return from;
  n = glm::normalize(n);
  // As at a wall: the part towards the other tank ends where they touch, the rest goes on.
  glm::vec2 step{p.x - from.x, p.z - from.z};
  const float in = glm::dot(step, n);
  step += n * (std::max(in, -std::max(gap, 0.0f)) - in);
  p = Confined(from + glm::vec3(step.x, 0, step.y));
  // Rounding, a corner or a tank found already too close: never end nearer than it began.
  return Clearance(p, touch) >= std::min(gap, 0.0f) - 1e-5f ? p : from;
}

void TankMovement::Kicked(glm::vec3 to, double seconds) {
  kickTo = to;
  kickUntil = Engine::Get().time().time + seconds;
}

void TankMovement::OnPhysics() {
  if (!active) return;
  float x = refactorValue(directionGoing.x);
  float z = refactorValue(directionGoing.z);
  const float dt = static_cast<float>(Engine::Get().time().fixedDeltaTime);
  GameObject& o = gameObject();
  const glm::vec3 want = o.position() + glm::vec3(x, 0, z) * dt * constantVelocity;
  const glm::vec3 p = Blocked(o.position(), want);
  // At an edge the drift turns back inside, whatever a contact did or missed; stopped by
  // the other tank it keeps its way.
  const glm::vec3 edge = Confined(want);
  if (edge.x != want.x) x = edge.x < want.x ? -std::abs(x) : std::abs(x);
  if (edge.z != want.z) z = edge.z < want.z ? -std::abs(z) : std::abs(z);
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
  f("constantVelocity", constantVelocity)("boundsMin", bounds.min)("boundsMax", bounds.max)("other", other)("radius", radius)("directionGoing", directionGoing)("active", active);
  f.Op("SetActive", this, &TankMovement::SetActive);
  f.Op("GetCurrentDirection", this, &TankMovement::GetCurrentDirection);
  f.Op("refactorValue", &TankMovement::refactorValue);
}

}  // namespace vt
