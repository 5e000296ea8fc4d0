/*
 * Builds and reads the two text answers with the separators from protocol/text.h. The writers copy
 * names and skins as given, so a separator inside one would shift the fields the parser sees. The
 * parsers look for their separator in the raw body first, then run CleanAnswer; Split cuts the
 * result into views of that local string, which are copied into the answer before it goes away.
 */
#include "protocol/answers.h"

#include <algorithm>

#include "protocol/text_internal.h"

namespace vt {
namespace {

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

}  // namespace

std::string WriteNameAnswer(std::string_view name, std::string_view skin) {
  std::string out;
  out.reserve(name.size() + skin.size() + 2);
  out += name;
  out += kFieldSeparator;
  out += skin;
  out += '\n';
  return out;
}

std::optional<NameAnswer> ParseNameAnswer(std::string_view body) {
  if (body.find(kFieldSeparator) == std::string_view::npos) return std::nullopt;
  std::string clean = CleanAnswer(body);
  auto fields = Split(clean, kFieldSeparator);
  NameAnswer answer;
  // Split gives at least one field, so index 0 exists; the cut needs no validation because
  // CleanAnswer has already repaired the UTF-8.
  answer.name = CutValidUtf8(fields[0], kNameUnits);
  if (fields.size() > 1) answer.skinId = std::string(fields[1]);
  return answer;
}

std::string WriteRankingList(const std::vector<RankingEntry>& top, size_t rows) {
  std::string list;
  // One player and rows 1 give "A|5|base-_": the second, empty entry supplies the '-'.
  rows = std::max<size_t>(rows, 2);
  for (size_t k = 0; k < rows; ++k) {
    if (k) list += kEntrySeparator;
    if (k >= top.size()) continue;
    list += top[k].name;
    list += kFieldSeparator;
    list += std::to_string(top[k].points);
    list += kFieldSeparator;
    list += top[k].skin;
  }
  list += kListEnd;
  return list;
}

void AppendRankingPosition(std::string& out, int64_t position, int64_t points) {
  out += std::to_string(position);
  out += kPositionSeparator;
  out += std::to_string(points);
  out += '\n';
}

// CleanAnswer drops the line break and the split leaves field 1 empty, so the parser keeps
// positionMissing true.
void AppendUnknownPosition(std::string& out) {
  out += kEntrySeparator;
  out += kPositionSeparator;
  out += '\n';
}

RankingAnswer ParseRankingAnswer(std::string_view body, size_t rows) {
  RankingAnswer answer;
  answer.rows.resize(rows);
  if (body.find(kEntrySeparator) == std::string_view::npos) return answer;
  answer.counted = true;

  std::string clean = CleanAnswer(body);
  auto parts = Split(clean, kListEnd);
  auto entries = Split(parts[0], kEntrySeparator);
  for (size_t k = 0; k < rows && k < entries.size(); ++k) {
    if (entries[k].empty()) continue;
    auto fields = Split(entries[k], kFieldSeparator);
    RankingRow& row = answer.rows[k];
    row.name = CutValidUtf8(fields[0], kNameUnits);
    row.points = fields.size() > 1 ? std::string(fields[1]) : "-";
    row.skin = fields.size() > 2 ? std::string(fields[2]) : "base";
  }

  if (parts.size() > 1) {
    auto own = Split(parts[1], kPositionSeparator);
    // For "a|1|x-_7/120" this part is "7/120": position becomes "7", while "120" is only tested
    // for being present.
    if (own.size() > 1 && !own[1].empty()) {
      answer.position = std::string(own[0]);
      answer.positionMissing = false;
    }
  }
  return answer;
}

}  // namespace vt
