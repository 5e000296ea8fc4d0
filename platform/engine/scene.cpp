#include "platform/engine/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vt {

namespace {
// Shared by every scene, so no two scenes (nor one scene at two times) show the same version.
std::atomic<uint64_t> versions{0};
uint64_t NextVersion() { return versions.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)), version_(NextVersion()) {}

Scene::~Scene() {
  routines_.StopAll(RoutineEnd::SceneUnloaded);
  tweens_.Clear();
  for (auto& o : objects_)
    for (auto& c : o->components_) c->OnDestroy();
  // Children before parents would not matter: handles are checked; destroy in reverse.
  while (!objects_.empty()) objects_.pop_back();
  systems_.clear();
}

GameObject& Scene::Create(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  o.order_ = nextObjectOrder_++;
  if (parent) o.SetParent(parent);
  return o;
}

GameObject& Scene::Instantiate(const Template& tmpl, glm::vec3 position, glm::quat rotation, GameObject* parent) {
  BeginBuild();
  GameObject& o = tmpl.build(*this);
  if (parent) o.SetParent(parent);
  o.SetPosition(position);
  o.SetRotation(rotation);
  EndBuild();
  return o;
}

void Scene::Destroy(GameObject& object, double delay) {
  destroys_.push_back({Handle<GameObject>(object), Engine::Get().time().time + delay});
}

GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name == name) return o.get();
  return nullptr;
}

void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  version_ = NextVersion();
  components_.push_back(Handle<Component>(c));
  pendingCreate_.push_back(Handle<Component>(c));
  for (auto& t : typeIndex_)
    if (void* cast = t.cast(c)) t.list.push_back({c, cast});
  if (building_ == 0) RunCreates();
}

const std::vector<Scene::Indexed>& Scene::TypeIndex(std::type_index type, Caster cast) const {
  // Looked up for every All and First: first by where the type's name is (one string in
  // the whole program as a rule) in a small table, then by comparing the types.
  const char* name = type.name();
  uint16_t& slot = typeSlots_[(reinterpret_cast<uintptr_t>(name) >> 4) % typeSlots_.size()];
  if (slot > 0 && typeIndex_[slot - 1].type.name() == name) return typeIndex_[slot - 1].list;
  for (size_t i = 0; i < typeIndex_.size(); ++i)
    if (typeIndex_[i].type == type) {
      slot = static_cast<uint16_t>(i + 1);
      return typeIndex_[i].list;
    }
  TypeList& t = typeIndex_.emplace_back(TypeList{type, cast, {}});
  slot = static_cast<uint16_t>(typeIndex_.size());
  for (auto& h : components_)
    if (Component* c = h.get())
      if (void* p = cast(c)) t.list.push_back({c, p});
  return t.list;
}

void Scene::QueueStart(Component& c) {
  if (c.created_ && !c.started_ && c.enabled_ && c.object_->activeInHierarchy_ && !c.object_->destroyQueued_)
    pendingStart_.emplace(c.order_, &c);
}

void Scene::EndBuild() {
  if (--building_ == 0) RunCreates();
}

void Scene::RunCreates() {
  // OnCreate may add components; those join the end of the queue.
  for (size_t i = 0; i < pendingCreate_.size(); ++i) {
    Component* c = pendingCreate_[i].get();
    if (!c || c->created_) continue;
    c->created_ = true;
    c->OnCreate();
    QueueStart(*c);
  }
  pendingCreate_.clear();
}

void Scene::RunPendingStarts() {
  // One pass in creation order over the components that existed when it began: one
  // that becomes due behind the pass, or was made during it, waits for the next pass.
  const uint64_t end = nextOrder_;
  uint64_t next = 0;
  for (auto it = pendingStart_.lower_bound(next); it != pendingStart_.end() && it->first < end;
       it = pendingStart_.lower_bound(next)) {
    Component* c = it->second;
    next = it->first + 1;
    pendingStart_.erase(it);
    // No longer due (deactivated meanwhile): queued again when it becomes active.
    if (c->started_ || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
    c->started_ = true;
    // Only started components take steps; the lists stay in creation order.
    for (auto* list : {&frameSteps_, &physicsSteps_})
      list->insert(std::upper_bound(list->begin(), list->end(), c,
                                    [](const Component* a, const Component* b) { return a->order_ < b->order_; }),
                   c);
    c->OnStart();
  }
}

// Runs one step over the started components in its list; components found not to take
// the step leave it afterwards.
void Scene::RunStep(std::vector<Component*>& list, void (Component::*step)(), bool Component::*takes) {
  const size_t n = list.size();
  bool drop = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->started_ || !c->live_) continue;
    (c->*step)();
    drop |= !(c->*takes);
  }
  if (drop) std::erase_if(list, [&](Component* c) { return !(c->*takes); });
}

void Scene::RunFrameSteps() {
  RunStep(frameSteps_, &Component::OnFrame, &Component::takesFrame_);
}

void Scene::RunPhysicsStep(double dt) {
  RunStep(physicsSteps_, &Component::OnPhysics, &Component::takesPhysics_);
  // By index: a contact callback may make a new system.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->PhysicsStep(dt);
}

void Scene::DispatchContact(GameObject& self, const Contact& contact) {
  if (!self.activeInHierarchy()) return;
  Handle<GameObject> keep(self);
  // Copy: a callback may add components to this object.
  std::vector<Handle<Component>> list;
  for (auto& c : self.components_) list.emplace_back(c.get());
  for (auto& h : list) {
    if (!keep) return;
    Component* c = h.get();
    if (c && c->started_ && c->isActiveAndEnabled()) c->OnContact(contact);
  }
}

void Scene::ApplyDestroys(double now) {
  bool any = false;
  for (size_t i = 0; i < destroys_.size(); ++i) {
    auto& d = destroys_[i];
    if (!d.object) continue;
    if (d.at > now + 1e-6) continue;
    GameObject* o = d.object.get();
    d.object.reset();
    if (o->destroyQueued_) continue;  // queued twice, e.g. by two bullets that met
    DestroyNow(*o);
    any = true;
  }
  std::erase_if(destroys_, [](const PendingDestroy& d) { return !d.object; });
  if (any) Compact();
}

void Scene::DestroyNow(GameObject& object) {
  std::vector<GameObject*> all;
  object.Walk(all);
  if (GameObject* p = object.parent_.get()) std::erase(p->children_, Handle<GameObject>(&object));
  for (GameObject* o : all) {
    for (auto& c : o->components_) {
      routines_.StopOwnedBy(c.get(), RoutineEnd::Destroyed);
      c->OnDestroy();
    }
    if (!o->destroyQueued_) dying_.push_back(o);
    o->destroyQueued_ = true;
  }
  for (GameObject* o : all)
    for (auto& c : o->components_) pendingStart_.erase(c->order_);
  version_ = NextVersion();
}

template <class T, class OrderOf>
void Scene::EraseGone(std::vector<T>& list, const std::vector<uint64_t>& gone, OrderOf orderOf) {
  auto before = [&](const T& e, uint64_t order) { return orderOf(e) < order; };
  if (gone.size() > 16) {  // many: one pass
    std::erase_if(list, [&](const T& e) { return std::binary_search(gone.begin(), gone.end(), orderOf(e)); });
    return;
  }
  for (uint64_t order : gone)
    if (auto it = std::lower_bound(list.begin(), list.end(), order, before); it != list.end() && orderOf(*it) == order)
      list.erase(it);
}

void Scene::Compact() {
  if (dying_.empty()) return;
  // Every list here is in creation order, so what goes is found by search, not by a pass
  // over the whole scene. Done while the dying objects still stand, before deleting them.
  std::vector<uint64_t> gone;
  for (GameObject* o : dying_)
    for (auto& c : o->components_) gone.push_back(c->order_);
  std::sort(gone.begin(), gone.end());
  auto ofComponent = [](const Component* c) { return c->order_; };
  EraseGone(frameSteps_, gone, ofComponent);
  EraseGone(physicsSteps_, gone, ofComponent);
  for (auto& t : typeIndex_) EraseGone(t.list, gone, [](const Indexed& e) { return e.component->order_; });
  EraseGone(components_, gone, [](const Handle<Component>& h) { return h.get()->order_; });

  std::vector<uint64_t> goneObjects;
  for (GameObject* o : dying_) goneObjects.push_back(o->order_);
  std::sort(goneObjects.begin(), goneObjects.end());
  dying_.clear();
  std::vector<std::unique_ptr<GameObject>> dead;
  dead.reserve(goneObjects.size());
  if (goneObjects.size() > 16) {
    for (auto& o : objects_)
      if (std::binary_search(goneObjects.begin(), goneObjects.end(), o->order_)) dead.push_back(std::move(o));
  } else {
    for (uint64_t order : goneObjects) {
      auto it = std::lower_bound(objects_.begin(), objects_.end(), order,
                                 [](const std::unique_ptr<GameObject>& o, uint64_t n) { return !o || o->order_ < n; });  // moved out: earlier
      if (it != objects_.end() && *it && (*it)->order_ == order) dead.push_back(std::move(*it));
    }
  }
  std::erase(objects_, nullptr);
  // Deleting releases the slots, so every handle to these objects reads empty.
  dead.clear();
}

}  // namespace vt
