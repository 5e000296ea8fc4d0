#pragma once
// `vortank --simulate N --report DIR`: careers of matches for each bot and buying strategy,
// played in worker processes, written as matches.csv, summary.csv, tuning.json and a
// self-contained report.html (a health panel against assets/tuning/balance.json, then the
// charts, each with its table).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vt::balance {

struct ReportOptions {
  std::string dir;
  int matches = 100;  // of each cohort (bot and strategy), split over its careers
  int careers = 10;   // of each cohort
  std::vector<std::string> bots;        // "aim", "human", "tap:S"; empty: "aim"
  std::vector<std::string> strategies;  // "none", "greedy", "saver", "videos"; empty: "none"
  std::vector<std::pair<std::string, int>> profile;  // store keys every career starts from
  std::string baseline;  // a report folder drawn under every chart
  int jobs = 0;          // worker processes at once; 0: the core count
  uint64_t seed = 1;
  bool progress = false;  // a progress line on the standard error
  std::string commandLine;
};

// Reads "level=12,damage=10,..." into store keys; false with `error` on a name or value
// that does not read.
bool ParseProfile(const std::string& text, std::vector<std::pair<std::string, int>>& keys, std::string& error);

// Checks the options, plays every career and writes the four files. Returns 0 when every
// career came round, 1 otherwise (the files then hold what did).
int RunReport(const ReportOptions& o, std::ostream& out);

}  // namespace vt::balance
