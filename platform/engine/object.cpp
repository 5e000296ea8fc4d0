/*
 * Keeps the scene hierarchy's transforms and active flags. The two travel differently: a change of
 * active flag is pushed down to the children at once, while a moved object only marks the poses
 * below it stale, and the next read rebuilds them through the parents. SetParent affects both, so
 * it refreshes both. Process-wide counters let callers that cache results notice changes without
 * being called back.
 */
#include "platform/engine/object.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine/scene.h"

namespace vt {

glm::quat EulerToQuat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
// Shared by every object, so a stamp never repeats within the process.
std::atomic<uint64_t> poseStamps{0};
std::atomic<uint64_t> hierarchyChanges{0};
std::atomic<uint64_t> scaleChanges{0};

// Brings an angle into [0, 360): -90 gives 270. A tiny negative such as -1e-6 rounds to 360 once
// 360 is added, so values within about 1e-4 of the top become 0.
float Wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f - 1e-4f) w = 0;
  return w;
}
}  // namespace

glm::vec3 QuatToEuler(const glm::quat& q) {
  float y, x, z;
  // The YXZ order undoes the product built in EulerToQuat; another order would give angles that do
  // not convert back to the same rotation.
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  // Too short to have a direction, so the result is no rotation, rather than a division by almost
  // zero.
  if (glm::length(forward) < 1e-5f) return {1, 0, 0, 0};
  const glm::vec3 f = glm::normalize(forward);
  // Up cross forward gives right in these axes: (0,1,0) and (0,0,1) give (1,0,0).
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-5f) r = glm::cross(glm::vec3(0, 0, 1), f);  // forward along up
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {}

GameObject::~GameObject() {
  components_.clear();  // their destructors still see this object in place
  // A child that outlives its parent (a scene torn down in reverse) stands on its own.
  for (auto& c : children_)
    if (GameObject* o = c.get()) o->MarkStale();
}

uint64_t GameObject::hierarchyEpoch() { return hierarchyChanges.load(std::memory_order_relaxed); }
uint64_t GameObject::scaleEpoch() { return scaleChanges.load(std::memory_order_relaxed); }
void GameObject::Rescaled() { scaleChanges.fetch_add(1, std::memory_order_relaxed); }

// Marks the parents too, since scaling any of them changes this object's world scale. Parents
// gained later are not marked; SetParent moves hierarchyEpoch, which is the cue to watch again.
void GameObject::WatchScale() {
  for (GameObject* o = this; o; o = o->parent_.get()) o->scaleWatched_ = true;
}

void GameObject::SetActive(bool active) {
  if (active == active_) return;
  hierarchyChanges.fetch_add(1, std::memory_order_relaxed);
  const bool was = activeInHierarchy_;
  active_ = active;
  RefreshActive();
  // Comes after RefreshActive, so the components are no longer live when their routines stop. An
  // object already off through a parent has nothing to stop here.
  if (was && !active) StopRoutinesBelow(RoutineEnd::Deactivated);
}

void GameObject::RefreshActive() {
  const GameObject* p = parent_.get();
  // A child switched off itself stays off when its parent comes on, and the early return below
  // then spares its whole subtree.
  const bool now = active_ && (!p || p->activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // nothing below depends on anything else
  activeInHierarchy_ = now;
  for (auto& c : components_) {
    c->live_ = now && c->enabled_;
    if (now) scene_->QueueStart(*c);
  }
  for (auto& c : children_)
    if (GameObject* o = c.get()) o->RefreshActive();
}

void GameObject::StopRoutinesBelow(RoutineEnd why) {
  std::vector<GameObject*> all;
  Walk(all);
  for (GameObject* o : all)
    for (auto& c : o->components_) scene_->routines().StopOwnedBy(c.get(), why);
}

GameObject* GameObject::child(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

// `p` may be null, which makes this a root. It must not lie below this object, or the walks up and
// down the hierarchy would never end.
void GameObject::SetParent(GameObject* p, bool worldStays) {
  assert(p != this && "an object cannot be its own parent");
  // Read before relinking, because afterwards these would be worked out through the new parent.
  const glm::vec3 wp = position();
  const glm::quat wr = rotation();
  const glm::vec3 ws = lossyScale();
  hierarchyChanges.fetch_add(1, std::memory_order_relaxed);
  if (GameObject* old = parent_.get()) std::erase(old->children_, Handle<GameObject>(this));
  parent_ = Handle<GameObject>(p);
  if (p) p->children_.push_back(Handle<GameObject>(this));
  // Needed though no local value changed: a fresh pose under a stale new parent would break the
  // rule that lets marking stop early.
  MarkStale();
  RefreshActive();
  if (worldStays) {
    SetPosition(wp);
    SetRotation(wr);
    const glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1);
    // World scale 2 under a parent of scale 4 becomes local 0.5. The floor avoids dividing by a
    // parent scale of zero.
    SetLocalScale(ws / glm::max(ps, glm::vec3(1e-6f)));
  }
}

void GameObject::MarkStale() {
  world_.stale = world_.inverseStale = true;
  for (auto& c : children_)
    if (GameObject* o = c.get(); o && !o->world_.stale) o->MarkStale();
}

const GameObject::WorldPose& GameObject::MakeWorld() const {
  WorldPose& w = world_;
  // translate * rotate * scale, written out: the same numbers without two 4x4 products.
  glm::mat4 m = glm::mat4_cast(localRotation_);
  // Scaling the three axis columns equals multiplying by a scale matrix on the right; the fourth
  // column is then the translation.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1);
  if (const GameObject* p = parent_.get()) {  // empty once the parent is destroyed
    // Rebuilds the parent first if it is stale, and so on upward, stopping at the first fresh
    // pose.
    const WorldPose& up = p->World();
    w.matrix = up.matrix * m;
    w.rotation = up.rotation * localRotation_;
    // Multiplied axis by axis, ignoring rotation, so the skew of a turned child under an uneven
    // scale shows only in the matrix.
    w.scale = up.scale * localScale_;
  } else {
    w.matrix = m;
    w.rotation = localRotation_;
    w.scale = localScale_;
  }
  w.stale = false;
  // The inverse costs more and is seldom needed, so it waits for WorldInverse.
  w.inverseStale = true;
  w.stamp = ++poseStamps;
  return w;
}

const glm::mat4& GameObject::WorldInverse() const {
  const WorldPose& w = World();
  if (w.inverseStale) {
    world_.inverse = glm::inverse(w.matrix);
    world_.inverseStale = false;
  }
  return w.inverse;
}

// Goes through the parent's inverse: with a plain parent at x = 10, world x = 12 is stored as
// local 2.
void GameObject::SetPosition(const glm::vec3& world) {
  if (const GameObject* p = parent_.get())
    SetLocalPosition(glm::vec3(p->WorldInverse() * glm::vec4(world, 1)));
  else
    SetLocalPosition(world);
}

// Removes the parent's turn: 120 degrees about y under a parent turned 90 is stored as 30.
// Normalizing keeps rounding errors from building up.
void GameObject::SetRotation(const glm::quat& world) {
  if (const GameObject* p = parent_.get())
    SetLocalRotation(glm::normalize(glm::inverse(p->World().rotation) * world));
  else
    SetLocalRotation(glm::normalize(world));
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The owner and live flag are set before Register, so the scene receives a component that is
  // ready to query.
  c->object_ = this;
  c->live_ = c->enabled_ && activeInHierarchy_;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  scene_->Register(raw);
}

void GameObject::Walk(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (auto& c : children_)
    if (c) c->Walk(out);
}

}  // namespace vt
