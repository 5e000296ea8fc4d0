/*
 * Builds the JSON literal in one pass over the bytes; other UTF-8 is copied unchanged, without a
 * check that it is valid.
 */
#include "server/escape.h"

#include <fmt/format.h>

namespace vt::server {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed: 0xE2 would then be negative and pass the c < 0x20 test below.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 end a line inside a script.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace vt::server
