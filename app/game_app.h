#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

struct AppOptions {
  bool headless = false;
  std::string scenario;
  int simulate = 0;
  bool soak = false;
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::string serviceUrl;
};

int RunApp(const AppOptions& options);
const char* AppVersionString();

}  // namespace vt
