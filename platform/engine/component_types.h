#pragma once
// Every component type the game is made of, by name, so tools can reach a type that no
// scene currently holds: the state dump lists each with its instances (none included), and
// the operation check makes a detached one to read its declarations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace vt {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;  // detached: no object, no steps run
};

const std::vector<ComponentType>& ComponentTypes();
void AddComponentType(ComponentType type);  // a name already known is kept as it was

template <class... T>
void RegisterComponentTypes() {
  (AddComponentType({T::kTypeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); }}), ...);
}

}  // namespace vt
