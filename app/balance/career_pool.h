#pragma once
// The report's careers, each played in a worker process of its own from a fresh memory
// profile, so a career's rows depend on its seed alone, never on which worker ran it or
// what ran before it there.
#include <cstdint>
#include <string>
#include <vector>

#include "app/simulate.h"

namespace vt::balance {

struct CareerJob {
  int career = 0;  // from 1, the order of matches.csv
  int matches = 0;
  std::string bot, strategy;
  SimulateOptions sim;  // its seed is the career's
};

struct PoolResult {
  std::vector<std::string> lines;  // matches.csv rows, in career order
  std::vector<std::string> failures;
};

// Runs the careers on at most `jobs` workers at once; `progress` prints a line on the
// standard error as matches come in.
PoolResult RunCareers(const std::vector<CareerJob>& jobs, int workers, const std::string& scratch, bool progress);

// One career in this process: its matches.csv rows, and the failure that stopped it.
std::vector<std::string> PlayCareer(const CareerJob& job, std::string& failure, int progressFd = -1);

}  // namespace vt::balance
