#pragma once
// What an operator does to the players, since the game itself never writes them:
// generated players for a fresh service, CSV import and export, and one player's points.
//
// CSV: a header line "id,name,points,skin", then one player per line. Fields holding a
// comma, a quote or a line break are quoted with '"' and inner quotes doubled. On
// import a row with a bad id or points is skipped with a log line naming its line; a
// name is cleaned to what an answer can carry (separators and whitespace dropped, cut to
// 15 UTF-16 units) and a skin not in the catalogue becomes "base", each with a log line.
// The input is read as a stream with its fields capped at 1 KiB and its rows at 4 KiB;
// a quote opens or closes a field and nothing else, so a stray one spoils only its own
// row, and a row over a cap is read to its end (the quote that closes its field) and
// skipped whole. The first 20 rows skipped or repaired get a line each, then only the
// count. A NUL byte means the input is not CSV at all, and nothing is imported.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/store.h"

namespace vt::server {

// `count` new players with generated ids, names, points and catalogue skins.
std::vector<Player> GeneratePlayers(size_t count, const std::vector<std::string>& skins, std::mt19937_64& rng);

struct ImportResult {
  size_t imported = 0;
  size_t skipped = 0;
  bool notCsv = false;  // binary, or rows without one player among them: nothing stored
  bool ok = false;      // the rows read were stored
};
// Reads players from CSV; only stores when every kept row could be read.
std::vector<Player> ReadPlayersCsv(std::istream& in, const std::vector<std::string>& skins, size_t* skipped,
                                   bool* notCsv = nullptr);
ImportResult ImportCsv(Store& store, std::istream& in, const std::vector<std::string>& skins);
bool ExportCsv(Store& store, std::ostream& out);
void WritePlayersCsv(const std::vector<Player>& players, std::ostream& out);

// Parses points as written by an operator: 0 to 2^31-1; a negative count cannot go into a
// ranking answer, where '-' separates entries.
std::optional<int32_t> ParsePoints(std::string_view s);

}  // namespace vt::server
