// The opponent name answer ("name|skinId") and the UTF-16 cut under it.
#include "tests/fuzz/answer_checks.h"

// The two halves check separate functions on the same bytes: the parsed answer first, then the
// cut.
VT_FUZZ_TARGET(name_answer) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  if (auto answer = vt::ParseNameAnswer(body)) {
    vt::fuzz::CheckName(answer->name);
    vt::fuzz::CheckClean(answer->skinId);
    VT_FUZZ_CHECK(answer->skinId.find('|') == std::string::npos);
  } else {
    // Refusal is allowed only when there is no separator, so a bare "|" must still parse.
    VT_FUZZ_CHECK(body.find('|') == std::string_view::npos);
  }
  const size_t units = size % 20;
  std::string cut = vt::CutUtf16(body, units);
  VT_FUZZ_CHECK(utf8::is_valid(cut.begin(), cut.end()));
  VT_FUZZ_CHECK(vt::fuzz::Utf16Units(cut) <= units);
  return 0;
}
