#include "server/admin.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <unordered_set>

#include "platform/engine/log.h"
#include "protocol/text.h"
#include "server/names.h"
#include "server/query.h"

namespace vt::server {
namespace {

constexpr size_t kMaxField = 1024;
constexpr size_t kMaxRow = 4096;

constexpr size_t kShownNotes = 20;

enum class Read { Row, Bad, End, NotCsv };

// Reads one CSV record; reads on over line breaks inside quotes. A quote at the start of
// a field opens it and the next lone quote closes it; anywhere else it is a fault. One
// inside an unquoted field, text after a closing quote, a field over kMaxField or a
// record over kMaxRow make the record bad, but it is still read to its end by the same
// rules, so the text of a quoted field never starts a row. A NUL byte means the input is
// not text at all.
Read ReadRecord(std::istream& in, std::vector<std::string>& fields, size_t& line, const char*& why) {
  fields.assign(1, "");
  bool quoted = false, closed = false, any = false;
  const char* fault = nullptr;  // the first; nothing more is kept once there is one
  size_t size = 0, fieldSize = 0;
  auto spoil = [&](const char* reason) {
    if (!fault) fault = reason;
  };
  for (int c; (c = in.get()) != EOF;) {
    any = true;
    if (c == '\0') return Read::NotCsv;
    if (++size > kMaxRow) spoil("row longer than 4096 bytes");
    if (quoted) {
      if (c == '"') {
        if (in.peek() != '"') {
          quoted = false;
          closed = true;
          continue;
        }
        in.get();
        ++size;
      } else if (c == '\n') {
        ++line;
      }
    } else if (c == ',') {
      if (!fault) fields.emplace_back();
      closed = false;
      fieldSize = 0;
      continue;
    } else if (c == '\n') {
      ++line;
      break;
    } else if (c == '\r') {
      continue;
    } else if (closed) {
      spoil("text after a closing quote");
      continue;
    } else if (c == '"') {
      if (fieldSize == 0) quoted = true;
      else spoil("a quote inside an unquoted field");
      continue;
    }
    if (++fieldSize > kMaxField) spoil("field longer than 1024 bytes");
    if (!fault) fields.back() += static_cast<char>(c);
  }
  if (quoted) fault = "a quoted field is not closed";
  if (fault) {
    why = fault;
    return Read::Bad;
  }
  return any ? Read::Row : Read::End;
}

// A carriage return also forces quotes, since ReadRecord drops an unquoted one.
std::string Quote(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<int32_t> ParsePoints(std::string_view s) {
  int32_t v = 0;
  // from_chars accepts no leading space or plus sign and stops at the first character that is not
  // a digit, so comparing `end` rejects "12x". 2147483648 comes back as a range error.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Never negative: a '-' in the points would split the ranking answer's entries.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < 0) return std::nullopt;
  return v;
}

std::vector<Player> GeneratePlayers(size_t count, const std::vector<std::string>& skins, std::mt19937_64& rng) {
  // Most players sit at a few hundred points, a few have thousands.
  std::lognormal_distribution<double> points(6.0, 0.9);
  // `skins` must not be empty: size() - 1 would wrap around to a huge upper bound.
  std::uniform_int_distribution<size_t> skin(0, skins.size() - 1);
  std::vector<Player> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Player p;
    p.id = fmt::format("seed-{:012x}", rng() & 0xFFFFFFFFFFFFull);
    p.name = GenerateName(rng);
    // The median is e^6, about 403 points. The cap is applied before the cast, so the long tail of
    // the distribution always fits an int32_t.
    p.points = static_cast<int32_t>(std::min(100000.0, std::floor(points(rng))));
    p.skin = skins[skin(rng)];
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Player> ReadPlayersCsv(std::istream& in, const std::vector<std::string>& skins, size_t* skipped,
                                   bool* notCsv) {
  std::vector<Player> out;
  std::vector<std::string> f;
  std::unordered_set<std::string> seen;
  size_t line = 1, skip = 0, notes = 0;
  // One line for each of the first rows skipped or repaired, then only the count: a
  // large file of bad rows must not become a larger log.
  auto note = [&](size_t at, std::string_view text) {
    if (notes++ < kShownNotes) Logf("service: import line {}: {}", at, text);
  };
  if (notCsv) *notCsv = false;
  for (bool header = true;; header = false) {
    size_t at = line;
    const char* why = "";
    Read read = ReadRecord(in, f, line, why);
    if (read == Read::End) break;
    if (read == Read::NotCsv) {
      Logf("service: import line {}: a NUL byte, the input is not CSV; nothing imported", line);
      if (notCsv) *notCsv = true;
      out.clear();
      break;
    }
    auto bad = [&](std::string_view reason) {
      note(at, fmt::format("{}, row skipped", reason));
      ++skip;
    };
    if (read == Read::Bad) { bad(why); continue; }
    if (f.size() == 1 && f[0].empty()) continue;
    if (header && f[0] == "id") continue;
    if (f.size() < 4) { bad("fewer than 4 fields"); continue; }
    if (f[0].empty() || !IsValidUserId(f[0])) { bad("bad id"); continue; }
    auto points = ParsePoints(f[2]);
    if (!points) { bad("bad points"); continue; }
    auto name = CleanName(f[1]);
    if (!name) { bad("empty name"); continue; }
    if (*name != f[1]) note(at, "name cleaned to what an answer can carry");
    std::string skin = f[3];
    if (std::find(skins.begin(), skins.end(), skin) == skins.end()) {
      note(at, fmt::format("skin \"{}\" is not in the catalogue, \"base\" used", CutUtf16(skin, 32)));
      skin = "base";
    }
    if (!seen.insert(f[0]).second) { bad("id repeated"); continue; }
    out.push_back({f[0], *name, *points, skin});
  }
  if (notes > kShownNotes)
    Logf("service: import: {} rows skipped, the first {} shown; {} notes on rows in all", skip, kShownNotes, notes);
  if (skipped) *skipped = skip;
  return out;
}

ImportResult ImportCsv(Store& store, std::istream& in, const std::vector<std::string>& skins) {
  ImportResult r;
  auto players = ReadPlayersCsv(in, skins, &r.skipped, &r.notCsv);
  // Rows but not one player among them: not a players file.
  r.notCsv = r.notCsv || (players.empty() && r.skipped > 0);
  if (r.notCsv) return r;
  r.ok = store.Upsert(players);
  r.imported = r.ok ? players.size() : 0;
  return r;
}

void WritePlayersCsv(const std::vector<Player>& players, std::ostream& out) {
  out << "id,name,points,skin\n";
  for (const auto& p : players) out << Quote(p.id) << ',' << Quote(p.name) << ',' << p.points << ',' << Quote(p.skin) << '\n';
}

bool ExportCsv(Store& store, std::ostream& out) {
  auto players = store.LoadRanked();
  if (!players) return false;
  WritePlayersCsv(*players, out);
  // Flushed before the test, so that a write error still hidden in the buffer shows up in the
  // stream's state.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vt::server
