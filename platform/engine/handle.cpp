/*
 * Hands out table slots to objects and takes them back, reusing the most recently freed index
 * before growing the table.
 */
#include "platform/engine/handle.h"

namespace vt::slots {
namespace {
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
  auto& all = Table();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(all.size());
    all.push_back({});
    // push_back may move the storage, so Resolve would read freed memory without this refresh.
    table = all.data();
    tableSize = static_cast<uint32_t>(all.size());
  }
  all[index].object = object;
  return {index, all[index].generation};
}

void Release(SlotId id) {
  auto& all = Table();
  // A stale id is ignored, so a second release cannot put the same index on the free list twice.
  if (id.index >= all.size() || all[id.index].generation != id.generation) return;
  all[id.index].object = nullptr;
  ++all[id.index].generation;
  FreeList().push_back(id.index);
}

}  // namespace vt::slots
