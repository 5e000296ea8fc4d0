#include "platform/engine/handle.h"

namespace vt::slots {
namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// Never destroyed: objects that outlive main (the engine's scene) still release slots.
std::vector<Slot>& Table() {
  static auto* table = new std::vector<Slot>();
  return *table;
}
std::vector<uint32_t>& FreeList() {
  static auto* list = new std::vector<uint32_t>();
  return *list;
}
}  // namespace

SlotId Acquire(Object* object) {
  auto& table = Table();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(table.size());
    table.push_back({});
  }
  table[index].object = object;
  return {index, table[index].generation};
}

void Release(SlotId id) {
  auto& table = Table();
  if (id.index >= table.size() || table[id.index].generation != id.generation) return;
  table[id.index].object = nullptr;
  ++table[id.index].generation;
  FreeList().push_back(id.index);
}

Object* Resolve(SlotId id) {
  auto& table = Table();
  if (id.index >= table.size()) return nullptr;
  const Slot& s = table[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace vt::slots
