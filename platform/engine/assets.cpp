/*
 * Reads JSON files under the assets folder through one parser, which turns a failed open or parse
 * into a log line and a false result. LoadRecords walks a folder and keeps what parsed, while
 * LoadJsonAsset reads a single path, so a malformed file never throws a parse error at the caller.
 */
#include "platform/engine/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace vt {
namespace fs = std::filesystem;

namespace {
bool ParseFile(const fs::path& p, nlohmann::json& out) {
  std::ifstream in(p);
  if (!in) {
    Logf("assets: cannot read {}", p.string());
    return false;
  }
  try {
    out = nlohmann::json::parse(in);
    return true;
  } catch (const std::exception& e) {
    Logf("assets: {} is malformed: {}", p.string(), e.what());
    return false;
  }
}
}  // namespace

std::vector<AssetRecord> LoadRecords(const std::string& folder) {
  std::vector<AssetRecord> out;
  const fs::path dir = fs::path(AssetsDir()) / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Logf("assets: no folder {}", dir.string());
    return out;
  }
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory iteration has no specified order, so the sort is what keeps the records in the same
  // order everywhere.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    nlohmann::json j;
    if (ParseFile(f, j)) out.push_back({f.filename().string(), std::move(j)});
  }
  return out;
}

nlohmann::json LoadJsonAsset(const std::string& rel) {
  nlohmann::json j;
  if (!ParseFile(fs::path(AssetsDir()) / rel, j)) return nlohmann::json::object();
  return j;
}

}  // namespace vt
