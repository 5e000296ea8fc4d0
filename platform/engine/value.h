#pragma once
// A loosely typed value as written in scenario files and passed to operations by name:
// integers, decimals, true/false, quoted strings and bare words (enumeration names).
#include <cstdint>
#include <string>
#include <variant>

namespace vt {

struct Word {  // a bare word, such as an enumeration value
  std::string text;
  bool operator==(const Word&) const = default;
};

using Value = std::variant<std::monostate, int64_t, double, bool, std::string, Word>;

std::string ValueToString(const Value& v);

// Enumeration names, declared once per enumeration with VT_ENUM_NAMES.
template <class E>
struct EnumNames;  // static constexpr const char* names[]; static constexpr int count;

#define VT_ENUM_NAMES(E, ...)                                     \
  template <>                                                     \
  struct vt::EnumNames<E> {                                       \
    static constexpr const char* names[] = {__VA_ARGS__};         \
    static constexpr int count = sizeof(names) / sizeof(names[0]); \
  }

template <class E>
const char* EnumName(E e) {
  int i = static_cast<int>(e);
  if (i < 0 || i >= EnumNames<E>::count) return "?";
  return EnumNames<E>::names[i];
}

template <class E>
bool EnumFromName(std::string_view name, E& out) {
  for (int i = 0; i < EnumNames<E>::count; ++i)
    if (name == EnumNames<E>::names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}

}  // namespace vt
