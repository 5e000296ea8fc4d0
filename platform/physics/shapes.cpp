/*
 * Turns a collider's fields and its object's scale into a Bullet shape, and the same fields into a
 * flat run of numbers that shows when that shape is out of date. The physics world compares those
 * numbers with a body's stored key at each step, and builds new shapes only on a difference. A
 * field read while building must therefore also be in the key, or a change to it would go
 * unnoticed.
 */
#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace vt::physics {

namespace {
constexpr float kMinExtent = 1e-3f;
constexpr float kHullMargin = 0.01f;

// Bullet keeps boxes and cylinders exact by shrinking them by their margin inside, which
// breaks once the margin is larger than the shape: small shapes get a smaller margin.
void FitMargin(btConvexInternalShape& s, glm::vec3 half) {
  // Half extents of 0.5, 0.5 and 0.05 give a margin of 0.01; from 0.2 upwards the cap of 0.04
  // holds.
  const float smallest = std::min({half.x, half.y, half.z});
  s.setMargin(std::min(0.04f, 0.2f * smallest));
}

std::unique_ptr<btCollisionShape> Box(glm::vec3 size) {
  const glm::vec3 half = glm::max(glm::abs(size) * 0.5f, glm::vec3(kMinExtent));
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  FitMargin(*box, half);
  return box;
}

std::unique_ptr<btCollisionShape> Hull(const Collider& c, glm::vec3 scale) {
  if (!c.mesh || c.mesh->vertices.size() < 4) {
    Logf("physics: convex hull collider on '{}' has no mesh points; using its box size",
         c.gameObject().name);
    return Box(c.size * scale);
  }
  auto hull = std::make_unique<btConvexHullShape>();
  // False puts off the bounds update for each point; the one recalculation after the loop covers
  // them all.
  for (const Vertex& v : c.mesh->vertices) hull->addPoint(ToBt(v.position * scale), false);
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(kHullMargin);  // a hull's margin grows it outwards, so keep it thin
  return hull;
}
}  // namespace

int KeyNumbers(const Collider& c, float (&out)[kMaxKeyNumbers], const Mesh*& mesh) {
  const float numbers[] = {static_cast<float>(c.shape), c.size.x, c.size.y, c.size.z, c.center.x, c.center.y,
                           c.center.z, c.radius, c.height, c.isTrigger ? 1.0f : 0.0f};
  std::copy(std::begin(numbers), std::end(numbers), out);
  mesh = nullptr;
  if (c.shape != Collider::Shape::ConvexHull) return 10;
  mesh = c.mesh.get();
  // The version makes the key differ when the mesh pointer stays the same; -1 stands for no mesh.
  out[10] = c.mesh ? static_cast<float>(c.mesh->version) : -1.0f;
  return 11;
}

void AppendKey(ShapeKey& key, const Collider& c) {
  float numbers[kMaxKeyNumbers];
  const Mesh* mesh = nullptr;
  const int n = KeyNumbers(c, numbers, mesh);
  key.numbers.insert(key.numbers.end(), numbers, numbers + n);
  // A null mesh is pushed too, so entries stay in step with the hull colliders.
  if (c.shape == Collider::Shape::ConvexHull) key.meshes.push_back(mesh);
}

std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, glm::vec3 scale) {
  const glm::vec3 s = glm::abs(scale);
  const float r = std::max(std::abs(c.radius), kMinExtent);
  switch (c.shape) {
    case Collider::Shape::Box:
      return Box(c.size * s);
    case Collider::Shape::Sphere:
      return std::make_unique<btSphereShape>(r * std::max({s.x, s.y, s.z}));
    case Collider::Shape::Capsule: {
      const float rr = r * std::max(s.x, s.z);
      const float h = std::abs(c.height) * s.y;
      // Bullet takes the distance between the cap centres: height 2 and radius 0.5 unscaled give
      // 1. A capsule shorter than its two caps becomes a sphere.
      return std::make_unique<btCapsuleShape>(rr, std::max(h - 2 * rr, 0.0f));
    }
    case Collider::Shape::Cylinder: {
      const float rr = r * std::max(s.x, s.z);
      const glm::vec3 half(rr, std::max(std::abs(c.height) * s.y * 0.5f, kMinExtent), rr);
      auto cyl = std::make_unique<btCylinderShape>(ToBt(half));
      FitMargin(*cyl, half);
      return cyl;
    }
    case Collider::Shape::ConvexHull:
      return Hull(c, s);
  }
  return Box(c.size * s);
}

}  // namespace vt::physics
