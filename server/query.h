#pragma once
// The request target parser: the raw "path?query" as it came off the wire, before any
// decoding by the HTTP library, so that what counts as a valid userId is decided here in
// one place (and fuzzed).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt::server {

inline constexpr size_t kMaxUserIdBytes = 64;
inline constexpr size_t kMaxTargetBytes = 1024;

// Letters, digits and ". _ - :", at most kMaxUserIdBytes. The empty id is valid: the game
// sends "userId=" while it has no stored id, and that player is simply unknown.
bool IsValidUserId(std::string_view id);

struct Target {
  bool ok = false;        // false: answer 400 with `error`
  std::string_view path;  // the raw path, never decoded: routes are matched exactly
  std::string userId;     // percent-decoded and validated; empty when absent
  std::optional<std::string> limit;  // percent-decoded, checked by the endpoint that reads it
  const char* error = "";
};

// Splits the target at the first '?', then the query at '&' into name=value pairs, each
// percent-decoded ('+' is a space). Only "userId" and "limit" are read; a NUL byte
// anywhere (raw or "%00"), either one repeated, a bad escape, or a decoded id that is not
// valid makes the whole target bad. Other pairs are ignored, so cache busters do no harm.
Target ParseTarget(std::string_view raw);

// A short stable hash of a user id for the request log, so the log never holds ids.
std::string ShortHash(std::string_view id);

}  // namespace vt::server
