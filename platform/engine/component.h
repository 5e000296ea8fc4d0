#pragma once
// Components: behaviour attached to a scene object, driven by the engine's steps.
//
// Steps, and when each runs (see Engine::Frame for the whole frame order):
//  - OnCreate: when the component is created, whether or not its object is active.
//    Components made by a scene builder or a template get it right after the builder
//    returns, in creation order, so the builder can set their fields first.
//  - OnStart: once, before the first OnFrame, in the first frame in which the object is
//    active in the hierarchy and the component is enabled.
//  - OnFrame, OnPhysics (fixed 0.02 s), OnContact (after each physics step).
// Steps of one kind run in creation order. Nothing runs for an inactive object or a
// disabled component (OnCreate excepted). After destruction no step runs again.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/handle.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace vt {

class GameObject;
class Scene;

struct Contact {
  Handle<GameObject> other;
  glm::vec3 normal{0};  // from the other collider towards this one
  glm::vec3 point{0};
};

#define VT_COMPONENT(Name)                                       \
 public:                                                         \
  static constexpr const char* kTypeName = #Name;                \
  const char* TypeName() const override { return kTypeName; }

class Component : public Object {
 public:
  ~Component() override;

  virtual const char* TypeName() const = 0;
  virtual void Describe(Fields&) {}
  // Extra members a reference to this component's object shows in the dump (text, fill...).
  virtual void DumpInline(Json&) const {}

  virtual void OnCreate() {}
  virtual void OnStart() {}
  // The base versions mark the component as not taking the step, so the scene drops it
  // from that step's list after one call.
  virtual void OnFrame();
  virtual void OnPhysics();
  virtual void OnContact(const Contact&) {}
  virtual void OnDestroy() {}

  GameObject& gameObject() const { return *object_; }
  Scene& scene() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Moves on whenever a component anywhere is enabled or disabled.
  static uint64_t enableEpoch();
  bool started() const { return started_; }
  // Active in the hierarchy and enabled: the steps run.
  bool isActiveAndEnabled() const;

  // Starts a timed sequence owned by this component. Its first step runs inside this call.
  // On an inactive object nothing starts (a log line says so) and the handle reads ended.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Game time helpers.
  static double Now();
  static float DeltaTime();

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  uint64_t order_ = 0;  // creation order within the scene
  bool enabled_ = true;
  // Enabled and on an object active in the hierarchy, kept by both: the step loops read
  // it here instead of reaching into the object.
  bool live_ = true;
  bool started_ = false;
  bool created_ = false;
  bool takesFrame_ = true;
  bool takesPhysics_ = true;
};

}  // namespace vt
