#include "server/skins.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "server/names.h"

namespace vt::server {
namespace fs = std::filesystem;

std::vector<std::string> LoadSkinIds(const std::string& dir) {
  struct Record { long long order; std::string id; };
  std::vector<Record> records;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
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
    if (std::none_of(records.begin(), records.end(), [&](const Record& r) { return r.id == id; }))
      records.push_back({order, id});
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.order < b.order; });
  std::vector<std::string> ids;
  for (auto& r : records) ids.push_back(std::move(r.id));
  if (ids.empty()) {
    Logf("service: no skin records in {}, using the single skin \"base\"", dir);
    ids.push_back("base");
  }
  return ids;
}

std::string DefaultSkinsDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path().parent_path() / "share" / "vortank" / "skins";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return std::string(VT_SOURCE_ASSETS) + "/skins";
}

}  // namespace vt::server
