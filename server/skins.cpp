/*
 * Turns a folder of JSON skin records into an ordered list of ids and colours that is never empty.
 * LoadSkinLooks() gathers and sorts the paths, parses each file, drops unusable or repeated
 * records, then orders the rest; LoadSkinIds() runs that same load and keeps the ids, so both
 * agree on order and fallback. Nothing is cached: each call reads the folder again.
 */
#include "server/skins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "protocol/text.h"

namespace vt::server {
namespace fs = std::filesystem;

namespace {

// The colour of a material record, kept only as "#rrggbb" so it can go into a stylesheet.
std::string ColourOf(const nlohmann::json& record, const char* material) {
  const char* kGrey = "#9e9e9e";
  if (!record.contains(material) || !record[material].is_object()) return kGrey;
  const auto& m = record[material];
  if (!m.contains("color") || !m["color"].is_string()) return kGrey;
  std::string c = m["color"];
  // The length test comes first, so begin() + 1 is not formed on an empty string.
  bool ok = c.size() == 7 && c[0] == '#' &&
            std::all_of(c.begin() + 1, c.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); });
  return ok ? c : kGrey;
}

}  // namespace

std::vector<std::string> LoadSkinIds(const std::string& dir) {
  std::vector<std::string> ids;
  for (auto& look : LoadSkinLooks(dir)) ids.push_back(std::move(look.id));
  return ids;
}

std::vector<SkinLook> LoadSkinLooks(const std::string& dir) {
  struct Record { long long order; SkinLook look; };
  std::vector<Record> records;
  std::error_code ec;
  std::vector<fs::path> files;
  // A folder that cannot be opened sets ec and yields no files, which leads to the "base"
  // fallback.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  // Directory order is unspecified; sorting fixes which duplicate wins and how ties fall.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    // With exceptions off, malformed text gives a discarded value, which fails is_object() below.
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) {
      Logf("service: skin file {} has no string \"id\", skipped", file.string());
      continue;
    }
    std::string id = j["id"];
    if (!IsAnswerToken(id)) {
      Logf("service: skin file {} has an id that cannot go into an answer, skipped", file.string());
      continue;
    }
    long long order = j.contains("orderId") && j["orderId"].is_number_integer() ? j["orderId"].get<long long>() : 0;
    // The first path wins a repeated id, even if a later file has a lower orderId.
    if (std::none_of(records.begin(), records.end(), [&](const Record& r) { return r.look.id == id; }))
      records.push_back({order, {id, ColourOf(j, "mat_Bottom"), ColourOf(j, "mat_Top")}});
  }
  // Stable, so equal orders, including the default 0, stay in path order.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.order < b.order; });
  std::vector<SkinLook> looks;
  for (auto& r : records) looks.push_back(std::move(r.look));
  if (looks.empty()) {
    Logf("service: no skin records in {}, using the single skin \"base\"", dir);
    looks.push_back({"base", "#4caf50", "#2e7d32"});
  }
  return looks;
}

std::string DefaultSkinsDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The service's own package, or next to an installed game.
    for (const char* package : {"vortank-service", "vortank"}) {
      // /opt/x/bin/app gives /opt/x/share/vortank-service/skins.
      fs::path installed = exe.parent_path().parent_path() / "share" / package / "skins";
      if (fs::is_directory(installed, ec)) return installed.string();
    }
  }
  return std::string(VT_SOURCE_ASSETS) + "/skins";
}

}  // namespace vt::server
