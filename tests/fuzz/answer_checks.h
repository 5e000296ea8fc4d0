#pragma once
// What any answer the parsers hand to the panels must be: valid UTF-8 without the
// whitespace the cleaning removes, and names no longer than a name field.
#include <utf8.h>

#include <string>

#include "protocol/answers.h"
#include "tests/fuzz/fuzz_target.h"

namespace vt::fuzz {

inline size_t Utf16Units(const std::string& s) {
  size_t units = 0;
  for (auto it = s.begin(); it != s.end();) units += utf8::next(it, s.end()) > 0xFFFF ? 2 : 1;
  return units;
}

inline void CheckClean(const std::string& s) {
  VT_FUZZ_CHECK(utf8::is_valid(s.begin(), s.end()));
  for (auto it = s.begin(); it != s.end();) VT_FUZZ_CHECK(!IsAnswerSpace(utf8::next(it, s.end())));
}

inline void CheckName(const std::string& name) {
  CheckClean(name);
  VT_FUZZ_CHECK(Utf16Units(name) <= kNameUnits);
}

}  // namespace vt::fuzz
