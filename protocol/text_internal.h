#pragma once
// Helpers of the answer readers, not part of the protocol's interface.
#include <string>
#include <string_view>

namespace vt {

// Invalid sequences replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);
// CutUtf16 for text that is valid UTF-8 already.
std::string CutValidUtf8(std::string_view s, size_t units);

}  // namespace vt
