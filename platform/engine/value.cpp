/*
 * Turns a Value into text and into numbers. The two numeric conversions tell through their return
 * value whether the held alternative fits, and leave `out` untouched when it does not.
 */
#include "platform/engine/value.h"

#include <cmath>
#include <fmt/format.h>

#include "platform/engine/reflect.h"

namespace vt {

std::string ValueToString(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const Word& w) const { return w.text; }
  };
  return std::visit(V{}, v);
}

// A decimal passes only without a fractional part: 3.0 gives 3, 3.5 gives false. Booleans and
// strings are refused, even a string of digits.
bool ValueToInt(const Value& v, int64_t& out) {
  if (auto* i = std::get_if<int64_t>(&v)) return out = *i, true;
  if (auto* d = std::get_if<double>(&v); d && std::floor(*d) == *d) return out = static_cast<int64_t>(*d), true;
  return false;
}

bool ValueToDouble(const Value& v, double& out) {
  if (auto* i = std::get_if<int64_t>(&v)) return out = static_cast<double>(*i), true;
  if (auto* d = std::get_if<double>(&v)) return out = *d, true;
  return false;
}

}  // namespace vt
