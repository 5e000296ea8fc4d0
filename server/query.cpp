/*
 * Turns a raw request target into a checked Target and hashes ids for logging. ParseTarget cuts
 * the query into pairs first and decodes each piece afterwards, so an escaped '&' or '=' stays
 * data. The first fault ends the parse with ok still false and error set.
 */
#include "server/query.h"

#include <cstdint>

#include "protocol/endpoints.h"

namespace vt::server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass only, so "%2541" becomes "%41" and not "A". On false, out holds whatever was decoded
// before the bad escape.
bool Decode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the input: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
      // 'A'.
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

bool IsValidUserId(std::string_view id) {
  if (id.size() > kMaxUserIdBytes) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

Target ParseTarget(std::string_view raw) {
  Target t;
  size_t q = raw.find('?');
  // A view into raw, so the caller's buffer must outlive the Target. Set before the checks, so a
  // rejected target still has its path.
  t.path = raw.substr(0, q);
  if (raw.size() > kMaxTargetBytes) {
    t.error = "request target too long";
    return t;
  }
  // Anywhere, even in a pair that is ignored: whatever reads the target after us may
  // stop at the NUL and see another request.
  if (raw.find('\0') != std::string_view::npos || raw.find("%00") != std::string_view::npos) {
    t.error = "NUL byte in the target";
    return t;
  }
  if (q == std::string_view::npos) {
    t.ok = true;
    return t;
  }
  std::string_view query = raw.substr(q + 1);
  bool seen = false;
  std::string key, value;
  while (true) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    if (!Decode(pair.substr(0, eq), key)) {
      t.error = "bad escape in query";
      return t;
    }
    // The decoded key is compared, so "user%49d" counts as userId and as a repeat of it.
    if (key == kUserIdKey) {
      if (seen) {
        t.error = "userId given twice";
        return t;
      }
      // A flag is needed because an empty userId is valid and looks the same as an absent one.
      seen = true;
      if (eq == std::string_view::npos) {
        value.clear();
      } else if (!Decode(pair.substr(eq + 1), value)) {
        t.error = "bad escape in query";
        return t;
      }
      if (!IsValidUserId(value)) {
        t.error = "bad userId";
        return t;
      }
      t.userId = std::move(value);
    } else if (key == "limit") {
      if (t.limit) {
        t.error = "limit given twice";
        return t;
      }
      if (eq == std::string_view::npos) {
        value.clear();
      } else if (!Decode(pair.substr(eq + 1), value)) {
        t.error = "bad escape in query";
        return t;
      }
      t.limit = value;
    }
    // Tested after the pair is handled, so the last one is read too; a trailing '&' just adds an
    // empty, ignored pair.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  t.ok = true;
  return t;
}

std::string ShortHash(std::string_view id) {
  if (id.empty()) return "-";
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Every request's log line carries one: no formatting library on this path.
  auto v = static_cast<uint32_t>(h ^ (h >> 32));
  // Filled from the right, low digit first, so leading zeros stay: 0x1a2b gives "00001a2b".
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = "0123456789abcdef"[v & 15];
  return out;
}

}  // namespace vt::server
