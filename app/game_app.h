#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

struct AppOptions {
  bool headless = false;
  std::string scenario;
  int simulate = 0;
  bool soak = false;
  double tapEvery = 0;  // --simulate's bot: 0 aims
  int abilityLevel = 0;
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::string serviceUrl;
  bool gles = false;  // OpenGL ES 3.0 whatever the setting says
  // --simulate N --report DIR: the balance report (app/balance/balance_report.h).
  std::string report;
  int careers = 10, jobs = 0;
  std::vector<std::string> bots, strategies;
  std::string profile, baseline;
  std::string commandLine;
  std::vector<std::string> rules;  // --set SECTION.NAME=VALUE over assets/tuning/rules.json
  std::string record;  // --record FILE
  std::string replay;  // --replay FILE
  double speed = 1;    // --replay in a window
};

int RunApp(const AppOptions& options);
// The services' per-frame polls, the UI's pointer dispatch and the checkpoint at each
// scene load, as every run of the game has them.
void InstallEngineHooks();
const char* AppVersionString();

}  // namespace vt
