#pragma once
// The two plain-text answers of the game's web service, written by the service and read
// by the game: the opponent name ("name|skinId") and the ranking
// ("entry-entry-..._position/points").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/text.h"

namespace vt {

struct NameAnswer {
  std::string name;    // may be empty: the caller then uses its own generated name
  std::string skinId;  // may be empty or unknown to the catalogue
};

// "name|skin\n". Both must be clean already (CleanName, IsAnswerToken).
std::string WriteNameAnswer(std::string_view name, std::string_view skin);

// The name answer: usable only when the body contains '|'. Whitespace is removed, the
// rest split at '|' keeping empty fields; field 0 is the name cut to kNameUnits, field 1
// the skin id ("" when the body ends at the first '|'). Further fields are ignored.
std::optional<NameAnswer> ParseNameAnswer(std::string_view body);

struct RankingEntry {
  std::string_view name;
  int64_t points = 0;
  std::string_view skin;
};

// The list part of the ranking answer, "e-e-..._": exactly max(rows, 2) entries, empty
// where `top` runs out, so the body always holds a '-' and the game takes it as a
// ranking even with a single player.
std::string WriteRankingList(const std::vector<RankingEntry>& top, size_t rows);
// The player's own part, appended to the list: "position/points\n".
void AppendRankingPosition(std::string& out, int64_t position, int64_t points);
// The own part for a player the service does not know: "-/\n".
void AppendUnknownPosition(std::string& out);

struct RankingRow {
  std::string name = "-";
  std::string points = "-";
  std::string skin = "base";
};

struct RankingAnswer {
  // The body contained '-'. When false every other field keeps its placeholder and the
  // panel shows what it showed before the request.
  bool counted = false;
  std::vector<RankingRow> rows;  // always exactly the requested number of rows
  std::string position = "-";
  bool positionMissing = true;   // the position shows "-" and the own row stays local
};

// The ranking answer for a panel of `rows` rows. For a body that counts but does not fit
// the format:
// - fewer entries than rows: the rows without an entry keep the placeholders "-", "-",
//   "base"; an empty entry (as in "a|1|x--b|2|y") counts as no entry;
// - an entry with fewer than three fields: the missing points read "-" and a missing
//   skin "base"; a field that is present but empty stays empty, as sent;
// - no part after the first '_', or a player's part without a non-empty field 1 after
//   '/': the position is missing and reads "-".
// Names are cut to kNameUnits; points, skins and the position are kept as sent.
RankingAnswer ParseRankingAnswer(std::string_view body, size_t rows);

}  // namespace vt
