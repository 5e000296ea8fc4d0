#include "platform/engine/reflect.h"

#include "platform/engine/object.h"

namespace vt {

Json DumpObject(const GameObject* o) {
  if (!o) return nullptr;
  Json j;
  j["object"] = o->name;
  j["active"] = o->activeInHierarchy();
  j["localPosition"] = FieldTraits<glm::vec3>::Dump(o->localPosition);
  j["localScale"] = FieldTraits<glm::vec3>::Dump(o->localScale);
  j["localEuler"] = FieldTraits<glm::vec3>::Dump(o->localEuler());
  for (const auto& c : o->components()) c->DumpInline(j);
  return j;
}

Json DumpComponentRef(const Component* c) {
  if (!c) return nullptr;
  return DumpObject(&c->gameObject());
}

}  // namespace vt
