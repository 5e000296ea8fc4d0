#include "platform/engine/reflect.h"

#include <sstream>

#include "platform/engine/object.h"

namespace vt {

Json DumpObject(const GameObject* o) {
  if (!o) return nullptr;
  Json j;
  j["object"] = o->name;
  j["active"] = o->activeInHierarchy();
  j["localPosition"] = FieldTraits<glm::vec3>::Dump(o->localPosition());
  j["localScale"] = FieldTraits<glm::vec3>::Dump(o->localScale());
  j["localEuler"] = FieldTraits<glm::vec3>::Dump(o->localEuler());
  for (const auto& c : o->components()) c->DumpInline(j);
  return j;
}

bool ArgFromValue(const Value& v, glm::vec3& out, std::string& err) {
  std::string text;
  if (auto* s = std::get_if<std::string>(&v)) text = *s;
  else if (auto* w = std::get_if<Word>(&v)) text = w->text;
  for (char& c : text)
    if (c == ',') c = ' ';
  std::istringstream in(text);
  glm::vec3 r;
  if (in >> r.x >> r.y >> r.z) {
    in >> std::ws;
    if (in.eof()) return out = r, true;
  }
  err = "expected three numbers in one quoted word, such as \"0 90 0\"";
  return false;
}

Json DumpComponentRef(const Component* c) {
  if (!c) return nullptr;
  return DumpObject(&c->gameObject());
}

}  // namespace vt
