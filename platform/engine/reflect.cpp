/*
 * Turns scene objects into JSON and parses quoted number lists into floats. DumpObject writes the
 * object's own state, then hands the same JSON value to its components; a component reference is
 * dumped as the whole object that carries it.
 */
#include "platform/engine/reflect.h"

#include <algorithm>
#include <sstream>
#include <vector>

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

bool NumbersFromValue(const Value& v, float* out, int n, std::string& err) {
  std::string text;
  if (auto* s = std::get_if<std::string>(&v)) text = *s;
  else if (auto* w = std::get_if<Word>(&v)) text = w->text;
  for (char& c : text)
    if (c == ',') c = ' ';
  std::istringstream in(text);
  // Numbers are parsed into a scratch vector, so a failure leaves `out` untouched.
  std::vector<float> r(static_cast<size_t>(n));
  bool good = true;
  for (float& x : r) good = good && static_cast<bool>(in >> x);
  if (good) {
    in >> std::ws;
    // Nothing but whitespace may follow the last number: with n = 3, "0,90,0" passes, while "0 90"
    // and "0 90 0 5" both fail.
    if (in.eof()) {
      std::copy(r.begin(), r.end(), out);
      return true;
    }
  }
  err = n == 3 ? "expected three numbers in one quoted word, such as \"0 90 0\""
               : "expected " + std::to_string(n) + " numbers in one quoted word, such as \"1 2\"";
  return false;
}

bool ArgFromValue(const Value& v, glm::vec3& out, std::string& err) { return NumbersFromValue(v, &out.x, 3, err); }

Json DumpComponentRef(const Component* c) {
  if (!c) return nullptr;
  return DumpObject(&c->gameObject());
}

}  // namespace vt
