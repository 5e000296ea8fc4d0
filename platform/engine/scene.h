#pragma once
// A scene: the objects one builder function made, their components in creation order,
// and the timed sequences, tweens and systems (physics...) that live and die with it.
// Structural changes wait for the walk to end: objects destroyed during a step are
// removed in the frame's destruction slot; objects made during a step get their first
// step at the next pending-start pass.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/tween.h"

namespace vt {

class Scene;
using SceneBuilder = std::function<void(Scene&)>;

// A template: a named builder of an object hierarchy, made fresh at each instantiation.
struct Template {
  std::string name;
  std::function<GameObject&(Scene&)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

template <>
struct FieldTraits<Template> {
  static Json Dump(const Template& t) { return t.name; }
  static bool Set(Template&, const Value&, std::string& err) { return err = "templates cannot be set", false; }
  static Object* Target(const Template&) { return nullptr; }
};

// Per-scene services such as the physics world; made on first use, destroyed after the
// scene's objects.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void PhysicsStep(double /*dt*/) {}
};

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();

  const std::string& name() const { return name_; }

  GameObject& Create(std::string name, GameObject* parent = nullptr);
  GameObject& Instantiate(const Template& tmpl, glm::vec3 position, glm::quat rotation = {1, 0, 0, 0},
                          GameObject* parent = nullptr);
  // Queued; takes effect in the frame's destruction slot once `delay` seconds have passed.
  void Destroy(GameObject& object, double delay = 0);

  GameObject* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  const std::vector<Handle<Component>>& components() const { return components_; }
  // Every component that is a T, in creation order. The first call for a type makes its
  // index; components made later join it, destroyed ones leave it.
  template <class T>
  std::vector<T*> All() const {
    const auto& index = TypeIndex(typeid(T), [](Component* c) -> void* { return dynamic_cast<T*>(c); });
    std::vector<T*> out;
    out.reserve(index.size());
    for (const auto& e : index) out.push_back(static_cast<T*>(e.cast));
    return out;
  }
  // The first T, in creation order, for which `pred` holds; nothing is copied.
  template <class T, class Pred>
  T* First(Pred&& pred) const {
    const auto& index = TypeIndex(typeid(T), [](Component* c) -> void* { return dynamic_cast<T*>(c); });
    for (const auto& e : index)
      if (pred(*static_cast<T*>(e.cast))) return static_cast<T*>(e.cast);
    return nullptr;
  }
  // Moves on whenever a component is made or an object destroyed, so a caller can keep
  // what it found in the scene until then. Never the same in two scenes.
  uint64_t version() const { return version_; }

  RoutineScheduler& routines() { return routines_; }
  Tweens& tweens() { return tweens_; }

  template <class S>
  S& System() {
    for (auto& [type, sys] : systems_)
      if (type == std::type_index(typeid(S))) return static_cast<S&>(*sys);
    systems_.emplace_back(std::type_index(typeid(S)), std::make_unique<S>(*this));
    return static_cast<S&>(*systems_.back().second);
  }
  template <class S>
  S* FindSystem() const {
    for (auto& [type, sys] : systems_)
      if (type == std::type_index(typeid(S))) return static_cast<S*>(sys.get());
    return nullptr;
  }

  // While building, creation steps wait until EndBuild so fields can be set first.
  void BeginBuild() { ++building_; }
  void EndBuild();

  // Frame steps, called by the engine in its order.
  void RunPendingStarts();
  void RunFrameSteps();
  void RunPhysicsStep(double dt);
  void ApplyDestroys(double now);
  void DispatchContact(GameObject& self, const Contact& contact);

 private:
  friend class GameObject;
  friend class Component;
  struct Indexed {
    Component* component;
    void* cast;  // the component as the indexed type
  };
  using Caster = void* (*)(Component*);
  const std::vector<Indexed>& TypeIndex(std::type_index type, Caster cast) const;
  // Queues a component for its first-frame step if it is now due one.
  void QueueStart(Component& c);
  void Register(Component* c);
  static void RunStep(std::vector<Component*>& list, void (Component::*step)(), bool Component::*takes);
  void RunCreates();
  void DestroyNow(GameObject& object);
  void Compact();
  // Takes the components of `gone` (in creation order) out of one of the lists kept in
  // creation order.
  template <class T, class OrderOf>
  static void EraseGone(std::vector<T>& list, const std::vector<uint64_t>& gone, OrderOf orderOf);

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Handle<Component>> components_;
  std::vector<Handle<Component>> pendingCreate_;
  // Waiting for their first frame, by creation order; queued when they become due.
  std::map<uint64_t, Component*> pendingStart_;
  // The started components that take each step, in creation order.
  std::vector<Component*> frameSteps_;
  std::vector<Component*> physicsSteps_;
  struct TypeList {
    std::type_index type;
    Caster cast;
    std::vector<Indexed> list;
  };
  mutable std::vector<TypeList> typeIndex_;
  mutable std::array<uint16_t, 64> typeSlots_{};  // 1 + where a type's list is, by its name's place
  uint64_t nextOrder_ = 0;
  uint64_t nextObjectOrder_ = 0;
  uint64_t version_ = 0;
  struct PendingDestroy {
    Handle<GameObject> object;
    double at;
  };
  std::vector<PendingDestroy> destroys_;
  RoutineScheduler routines_;
  Tweens tweens_;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
  int building_ = 0;
  std::vector<GameObject*> dying_;  // destroyed in this slot, deleted by Compact
};

}  // namespace vt
