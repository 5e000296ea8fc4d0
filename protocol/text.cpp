/*
 * Cleans text code point by code point for the writer and the readers of the answers. Raw input is
 * repaired by ValidUtf8 or rejected by is_valid before the decoding loops, since utf8::unchecked
 * does no checks and could run past the end of broken text. CleanName chains the steps: repair and
 * whitespace, hidden characters, separators, then the cut.
 */
#include "protocol/text.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

#include "protocol/text_internal.h"

namespace vt {

std::string ValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(out));
  return out;
}

std::string CutValidUtf8(std::string_view s, size_t units) {
  auto it = s.begin();
  size_t used = 0;
  while (it != s.end()) {
    auto next = it;
    char32_t cp = utf8::unchecked::next(next);
    size_t need = cp >= 0x10000 ? 2 : 1;
    // With 14 of 15 units used, an emoji above U+FFFF needs 2; 16 exceeds 15, so the result stays
    // at 14 units.
    if (used + need > units) break;
    used += need;
    it = next;
  }
  return std::string(s.begin(), it);
}

bool IsAnswerSpace(char32_t cp) {
  if (cp >= 0x09 && cp <= 0x0D) return true;
  // Stops before U+200B: the zero-width space is not whitespace here, so CleanAnswer keeps it and
  // RemoveHidden takes it out.
  if (cp >= 0x2000 && cp <= 0x200A) return true;
  switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string RemoveControls(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return IsControl(c); }), s.end());
  return s;
}

bool IsHiddenFormat(char32_t cp) {
  return cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

std::string RemoveHidden(std::string_view s) {
  std::string kept;
  kept.reserve(s.size());
  for (auto it = s.begin(); it != s.end();) {
    auto start = it;
    char32_t cp = utf8::unchecked::next(it);
    if (!IsControl(cp) && !IsHiddenFormat(cp)) kept.append(start, it);
  }
  return kept;
}

bool IsSeparator(char32_t cp) {
  return cp == kFieldSeparator || cp == kEntrySeparator || cp == kListEnd || cp == kPositionSeparator;
}

std::string CutUtf16(std::string_view utf8, size_t units) { return CutValidUtf8(ValidUtf8(utf8), units); }

std::string CleanAnswer(std::string_view body) {
  std::string valid = ValidUtf8(body);
  std::string out;
  out.reserve(valid.size());
  for (auto it = valid.begin(); it != valid.end();) {
    auto start = it;
    char32_t cp = utf8::unchecked::next(it);
    if (!IsAnswerSpace(cp)) out.append(start, it);
  }
  return out;
}

std::optional<std::string> CleanName(std::string_view raw) {
  // CleanAnswer must run first, as RemoveHidden needs valid UTF-8.
  std::string clean = RemoveHidden(CleanAnswer(raw));
  std::string kept;
  for (auto it = clean.begin(); it != clean.end();) {
    auto start = it;
    char32_t cp = utf8::unchecked::next(it);
    if (!IsSeparator(cp)) kept.append(start, it);
  }
  // Cutting last means dropped characters use up none of the units.
  std::string cut = CutUtf16(kept, kNameUnits);
  if (cut.empty()) return std::nullopt;
  return cut;
}

bool IsAnswerToken(std::string_view s) {
  // The length counts bytes, not UTF-16 units, and validity is settled before the loop decodes.
  if (s.empty() || s.size() > 64 || !utf8::is_valid(s.begin(), s.end())) return false;
  for (auto it = s.begin(); it != s.end();) {
    char32_t cp = utf8::unchecked::next(it);
    if (IsSeparator(cp) || IsAnswerSpace(cp) || IsControl(cp)) return false;
  }
  return true;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Working by bytes is enough: the five characters are ASCII and never occur inside a longer
  // UTF-8 sequence. Each input byte is handled once, so the '&' of an added entity is not escaped
  // again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vt
