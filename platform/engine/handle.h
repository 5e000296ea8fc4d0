#pragma once
// Checked, non-owning references. Every scene object and component takes a slot in one
// process-wide table when it is built and gives it back when it is destroyed; the slot's
// generation then moves on, so every handle to the old occupant reads empty, also when
// the slot is reused. A singleton's `instance` is such a handle, so an instance that was
// destroyed with an earlier scene counts as empty.
#include <cassert>
#include <cstdint>
#include <vector>

namespace vt {

struct SlotId {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  bool operator==(const SlotId&) const = default;
};

class Object;

namespace slots {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// The table as Acquire last left it, read inline by every handle: resolving is the
// commonest thing the engine does. Constant-initialised, so usable at any time.
inline const Slot* table = nullptr;
inline uint32_t tableSize = 0;

SlotId Acquire(Object* object);
void Release(SlotId id);
inline Object* Resolve(SlotId id) {
  if (id.index >= tableSize) return nullptr;
  const Slot& s = table[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}
}  // namespace slots

// Base of everything a handle can point at.
class Object {
 public:
  Object() : id_(slots::Acquire(this)) {}
  virtual ~Object() { slots::Release(id_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  SlotId id() const { return id_; }

 private:
  SlotId id_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* target) : id_(target ? target->id() : SlotId{}) {}  // NOLINT: implicit on purpose
  Handle(T& target) : id_(target.id()) {}                         // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& other) : id_(other.slot()) {}           // NOLINT: upcast

  T* get() const { return static_cast<T*>(slots::Resolve(id_)); }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* t = get();
    assert(t && "dereferenced an empty handle: the target was destroyed or never set");
    return t;
  }
  T& operator*() const { return *operator->(); }
  SlotId slot() const { return id_; }
  void reset() { id_ = {}; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }

 private:
  SlotId id_;
};

}  // namespace vt
