#include "server/admin.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <unordered_set>

#include "menus/answers.h"
#include "platform/engine/log.h"
#include "server/names.h"
#include "server/query.h"

namespace vt::server {
namespace {

// Splits one CSV record; reads on over line breaks inside quotes. False at end of input.
bool ReadRecord(std::istream& in, std::vector<std::string>& fields, size_t& line) {
  fields.assign(1, "");
  bool quoted = false, any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          in.get(c);
          fields.back() += '"';
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      ++line;
      return true;
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return any;
}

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
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Never negative: a '-' in the points would split the ranking answer's entries.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < 0) return std::nullopt;
  return v;
}

std::vector<Player> GeneratePlayers(size_t count, const std::vector<std::string>& skins, std::mt19937_64& rng) {
  // Most players sit at a few hundred points, a few have thousands.
  std::lognormal_distribution<double> points(6.0, 0.9);
  std::uniform_int_distribution<size_t> skin(0, skins.size() - 1);
  std::vector<Player> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Player p;
    p.id = fmt::format("seed-{:012x}", rng() & 0xFFFFFFFFFFFFull);
    p.name = GenerateName(rng);
    p.points = static_cast<int32_t>(std::min(100000.0, std::floor(points(rng))));
    p.skin = skins[skin(rng)];
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Player> ReadPlayersCsv(std::istream& in, const std::vector<std::string>& skins, size_t* skipped) {
  std::vector<Player> out;
  std::vector<std::string> f;
  std::unordered_set<std::string> seen;
  size_t line = 1, skip = 0;
  for (bool header = true;; header = false) {
    size_t at = line;
    if (!ReadRecord(in, f, line)) break;
    if (f.size() == 1 && f[0].empty()) continue;
    if (header && f[0] == "id") continue;
    auto bad = [&](std::string_view why) {
      Logf("service: import line {}: {}, row skipped", at, why);
      ++skip;
    };
    if (f.size() < 4) { bad("fewer than 4 fields"); continue; }
    if (f[0].empty() || !IsValidUserId(f[0])) { bad("bad id"); continue; }
    auto points = ParsePoints(f[2]);
    if (!points) { bad("bad points"); continue; }
    auto name = CleanName(f[1]);
    if (!name) { bad("empty name"); continue; }
    if (*name != f[1]) Logf("service: import line {}: name cleaned to what an answer can carry", at);
    std::string skin = f[3];
    if (std::find(skins.begin(), skins.end(), skin) == skins.end()) {
      Logf("service: import line {}: skin \"{}\" is not in the catalogue, \"base\" used", at, CutUtf16(skin, 32));
      skin = "base";
    }
    if (!seen.insert(f[0]).second) { bad("id repeated"); continue; }
    out.push_back({f[0], *name, *points, skin});
  }
  if (skipped) *skipped = skip;
  return out;
}

ImportResult ImportCsv(Store& store, std::istream& in, const std::vector<std::string>& skins) {
  ImportResult r;
  auto players = ReadPlayersCsv(in, skins, &r.skipped);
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
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vt::server
