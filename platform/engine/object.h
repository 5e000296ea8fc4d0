#pragma once
// Scene objects: a name, a tag, an active flag, a transform in a parent/child hierarchy
// and the components attached to it. Objects are owned by their scene; everything else
// refers to them through Handle<GameObject>.
//
// Units and axes: metres (world units) and degrees; y is up, an object's forward is its
// local +z and its right is +x, as seen by a camera looking along its own +z. Euler angles
// are applied z first, then x, then y (q = qy * qx * qz) and read back in [0, 360).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace vt {

class Scene;

glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);  // each angle in [0, 360)
// Rotation whose +z looks along `forward`, with +y as close to `up` as possible.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

namespace detail {
// Whether a component's concrete type is a T: worked out once per type by dynamic_cast
// (kept in a small table by type), since looking components up is the hot path of much
// game code.
template <class T>
bool IsA(const Component& c) {
  struct Known {
    const std::type_info* type = nullptr;
    bool is = false;
  };
  static thread_local Known table[64];
  const std::type_info* type = &typeid(c);
  Known& k = table[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
  if (k.type != type) k = {type, dynamic_cast<const T*>(&c) != nullptr};
  return k.is;
}
}  // namespace detail

class GameObject final : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag;

  Scene& scene() const { return *scene_; }

  // Active flags. Deactivating stops every timed sequence of the components below.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Moves on whenever an object anywhere is switched on or off or given another parent;
  // with Scene::version() (components made, objects destroyed) it tells a caller that kept
  // what it found under an object when to look again.
  static uint64_t hierarchyEpoch();
  // Moves on whenever an object active in the hierarchy, that is watched or has something
  // watched below it, is given another local scale; with hierarchyEpoch() it tells a
  // caller when a watched object's world scale may have changed. Watching lasts.
  static uint64_t scaleEpoch();
  void WatchScale();

  // Hierarchy.
  Handle<GameObject> parent() const { return parent_; }
  const std::vector<Handle<GameObject>>& children() const { return children_; }
  GameObject* child(size_t index) const;
  size_t childCount() const { return children_.size(); }
  // Keeps the local transform unless worldStays, which keeps the world pose.
  void SetParent(GameObject* parent, bool worldStays = false);

  // Local transform. Changing it marks the world pose of this object and of everything
  // below it to be made again at its next read; setting the value it has changes nothing.
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) {
    if (p == localPosition_) return;  // many movers set the same pose each frame
    localPosition_ = p;
    Moved();
  }
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q) {
    if (q == localRotation_) return;  // many movers set the same pose each frame
    localRotation_ = q;
    Moved();
  }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;  // many movers set the same pose each frame
    localScale_ = s;
    if (scaleWatched_ && activeInHierarchy_) Rescaled();
    Moved();
  }

  glm::vec3 localEuler() const { return QuatToEuler(localRotation_); }
  void SetLocalEuler(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

  // World transform, through the parents; kept from the last read until a local transform
  // or a parent on the way to the root changes.
  glm::mat4 localToWorld() const { return World().matrix; }
  glm::vec3 position() const {
    if (parent_.slot() == SlotId{}) return localPosition_;  // never had a parent
    return glm::vec3(World().matrix[3]);
  }
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const {
    if (parent_.slot() == SlotId{}) return localRotation_;
    return World().rotation;
  }
  void SetRotation(const glm::quat& world);
  glm::vec3 euler() const { return QuatToEuler(rotation()); }
  void SetEuler(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
  glm::vec3 lossyScale() const {
    if (parent_.slot() == SlotId{}) return localScale_;
    return World().scale;
  }
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  // Counts the changes of the local position, rotation and scale: a caller that kept what
  // it worked out from them can tell whether they changed since.
  uint32_t localMoves() const { return localMoves_; }
  // A number that stays the same while the world pose (position, rotation, scale) does:
  // it changes with every rebuild of the pose, so callers can skip work for what did not move.
  uint64_t poseStamp() const { return World().stamp; }
  // Turns about the object's own axes by Euler degrees.
  void RotateSelf(const glm::vec3& degrees) { SetLocalRotation(localRotation_ * EulerToQuat(degrees)); }

  // Components.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* Get() const {
    for (const auto& c : components_)
      if (detail::IsA<T>(*c)) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  T* GetInChildren() const;  // this object first, then depth-first
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Collects this object and every descendant, depth-first, parents first.
  void Walk(std::vector<GameObject*>& out);

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  void StopRoutinesBelow(RoutineEnd why);
  // Recomputes the kept hierarchy flag below this object; components of objects that
  // have just become active are queued for their first frame.
  void RefreshActive();

  // The world pose as of the last read. Invariant: below a stale pose every pose is stale,
  // so marking stops at the first object already marked.
  struct WorldPose {
    glm::mat4 matrix{1};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    glm::mat4 inverse{1};
    uint64_t stamp = 0;
    bool stale = true;
    bool inverseStale = true;
  };
  const WorldPose& World() const { return world_.stale ? MakeWorld() : world_; }
  const WorldPose& MakeWorld() const;
  const glm::mat4& WorldInverse() const;
  void Moved() {
    ++localMoves_;
    if (!world_.stale) MarkStale();
  }
  void MarkStale();
  static void Rescaled();

  Scene* scene_;
  bool active_ = true;
  bool activeInHierarchy_ = true;  // kept up to date by SetActive and SetParent
  bool destroyQueued_ = false;
  bool scaleWatched_ = false;
  uint64_t order_ = 0;  // creation order within the scene, as the scene lists objects
  Handle<GameObject> parent_;
  std::vector<Handle<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  uint32_t localMoves_ = 0;
  mutable WorldPose world_;
};

template <class T>
T* GameObject::GetInChildren() const {
  if (auto* t = Get<T>()) return t;
  for (const auto& c : children_)
    if (c)
      if (auto* t = c->GetInChildren<T>()) return t;
  return nullptr;
}

}  // namespace vt
