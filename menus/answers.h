#pragma once
// Pure parsers for the two plain-text answers of the game's web service: the opponent
// name ("name|skinId") and the ranking ("entry-entry-..._position/points"). Bodies come
// from the network, so invalid UTF-8 is replaced before anything is read, and no input
// makes these throw or read out of bounds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Names are shown cut to this many UTF-16 code units.
inline constexpr size_t kNameUnits = 15;

// The first `units` UTF-16 code units of `utf8` (invalid sequences replaced by U+FFFD
// first). A character that needs a surrogate pair is never split: if only its first half
// would fit, the cut is made before it, so the result may be one unit short.
std::string CutUtf16(std::string_view utf8, size_t units);

// Invalid UTF-8 replaced, then every whitespace character (the Unicode White_Space set:
// spaces, tabs, line breaks, no-break and ideographic spaces) removed.
std::string CleanAnswer(std::string_view body);

// True for the code points that CleanAnswer removes.
bool IsAnswerSpace(char32_t cp);

struct NameAnswer {
  std::string name;    // may be empty: the caller then uses its own generated name
  std::string skinId;  // may be empty or unknown to the catalogue
};

// The name answer: usable only when the body contains '|'. Whitespace is removed, the
// rest split at '|' keeping empty fields; field 0 is the name cut to kNameUnits, field 1
// the skin id ("" when the body ends at the first '|'). Further fields are ignored.
std::optional<NameAnswer> ParseNameAnswer(std::string_view body);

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
