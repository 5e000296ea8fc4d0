#pragma once
// Bullet shapes made from our colliders (internal to the physics module).
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "platform/physics/physics.h"

namespace vt::physics {

inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// What a body's shape was built from; rebuilt when it changes.
struct ShapeKey {
  std::vector<float> numbers;
  std::vector<const Mesh*> meshes;
  bool operator==(const ShapeKey&) const = default;
};
void AppendKey(ShapeKey& key, const Collider& c);
// What AppendKey adds for `c`, written into `out` without touching a key; the count of
// numbers, and the mesh (null for shapes without one).
constexpr int kMaxKeyNumbers = 11;
int KeyNumbers(const Collider& c, float (&out)[kMaxKeyNumbers], const Mesh*& mesh);

// One child shape of the body, already scaled; never null (bad data gets a small box).
std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, glm::vec3 scale);

}  // namespace vt::physics
