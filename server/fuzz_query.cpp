// libFuzzer entry for the request target parser: any bytes must give either a bad
// target or a valid userId, never a crash or a read past the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  auto t = vt::server::ParseTarget(raw);
  if (t.ok && !vt::server::IsValidUserId(t.userId)) std::abort();
  if (t.ok && t.path.size() > raw.size()) std::abort();
  (void)vt::server::ShortHash(t.userId);
  return 0;
}
