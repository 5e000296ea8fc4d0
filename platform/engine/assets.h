#pragma once
// Loading every record of one type from a folder of the assets (one JSON object per
// file). A file that is missing, unreadable or malformed is a log line naming it and is
// skipped; the others still load.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vt {

struct AssetRecord {
  std::string file;  // file name without folder
  nlohmann::json json;
};

// All *.json files of assets/<folder>/, in file-name order.
std::vector<AssetRecord> LoadRecords(const std::string& folder);
// One JSON file of the assets; an empty object (and a log line) when it cannot be read.
nlohmann::json LoadJsonAsset(const std::string& relativePath);

}  // namespace vt
