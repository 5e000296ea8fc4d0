/*
 * Turns the service's raw text into structs by one path: test the body for its marker character,
 * clean it, split it into fields, then copy the fields out with names cut to length. The split
 * fields are views into the cleaned string, so that string has to stay alive and unchanged until
 * the copies are made.
 */
#include "menus/answers.h"

#include <utf8.h>

#include <iterator>

namespace vt {
namespace {

std::string Valid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(out));
  return out;
}

// Splits at `sep` keeping empty fields: "a||b" gives three fields, "" gives one.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Cuts text that is already valid UTF-8.
std::string CutValid(std::string_view s, size_t units) {
  // Counts UTF-16 units while stepping over whole code points, so the cut falls between
  // characters. With a limit of 3, two letters and an emoji cost 1, 1 and 2: the emoji would bring
  // the count to 4, so the result is the two letters.
  auto it = s.begin();
  size_t used = 0;
  while (it != s.end()) {
    auto next = it;
    char32_t cp = utf8::unchecked::next(next);
    size_t need = cp >= 0x10000 ? 2 : 1;
    if (used + need > units) break;
    used += need;
    it = next;
  }
  return std::string(s.begin(), it);
}

}  // namespace

bool IsAnswerSpace(char32_t cp) {
  if (cp >= 0x09 && cp <= 0x0D) return true;
  if (cp >= 0x2000 && cp <= 0x200A) return true;
  switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string CutUtf16(std::string_view utf8, size_t units) { return CutValid(Valid(utf8), units); }

std::string CleanAnswer(std::string_view body) {
  std::string valid = Valid(body);
  std::string out;
  out.reserve(valid.size());
  for (auto it = valid.begin(); it != valid.end();) {
    auto start = it;
    char32_t cp = utf8::unchecked::next(it);
    if (!IsAnswerSpace(cp)) out.append(start, it);
  }
  return out;
}

std::optional<NameAnswer> ParseNameAnswer(std::string_view body) {
  if (body.find('|') == std::string_view::npos) return std::nullopt;
  std::string clean = CleanAnswer(body);
  auto fields = Split(clean, '|');
  NameAnswer answer;
  answer.name = CutValid(fields[0], kNameUnits);
  if (fields.size() > 1) answer.skinId = std::string(fields[1]);
  return answer;
}

RankingAnswer ParseRankingAnswer(std::string_view body, size_t rows) {
  RankingAnswer answer;
  // Sized before the marker test, so an uncounted answer also carries the requested rows, filled
  // with placeholders.
  answer.rows.resize(rows);
  if (body.find('-') == std::string_view::npos) return answer;
  answer.counted = true;

  std::string clean = CleanAnswer(body);
  auto parts = Split(clean, '_');
  auto entries = Split(parts[0], '-');
  for (size_t k = 0; k < rows && k < entries.size(); ++k) {
    // A skipped entry still uses up its row: with three rows, "a|1|x--b|2|y" fills rows 0 and 2
    // and leaves row 1 with placeholders.
    if (entries[k].empty()) continue;
    auto fields = Split(entries[k], '|');
    RankingRow& row = answer.rows[k];
    row.name = CutValid(fields[0], kNameUnits);
    row.points = fields.size() > 1 ? std::string(fields[1]) : "-";
    row.skin = fields.size() > 2 ? std::string(fields[2]) : "base";
  }

  if (parts.size() > 1) {
    auto own = Split(parts[1], '/');
    // Field 1 is tested but not stored: "7/120" gives position "7", while "7/" and "7" leave it
    // missing.
    if (own.size() > 1 && !own[1].empty()) {
      answer.position = std::string(own[0]);
      answer.positionMissing = false;
    }
  }
  return answer;
}

}  // namespace vt
