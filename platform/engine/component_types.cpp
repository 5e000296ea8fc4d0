/*
 * Keeps one process-wide list of component types, built on first use so that registration order
 * between source files does not matter.
 */
#include "platform/engine/component_types.h"

#include <algorithm>

namespace vt {

namespace {
std::vector<ComponentType>& Types() {
  static std::vector<ComponentType> types;
  return types;
}
}  // namespace

const std::vector<ComponentType>& ComponentTypes() { return Types(); }

void AddComponentType(ComponentType type) {
  auto& all = Types();
  if (std::none_of(all.begin(), all.end(), [&](const ComponentType& t) { return t.name == type.name; }))
    all.push_back(std::move(type));
}

}  // namespace vt
