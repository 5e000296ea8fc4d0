#pragma once
// What the report reads out of matches.csv: the cohorts (a bot with a buying strategy),
// their careers, the health panel against the targets and the pages written from them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/balance/match_row.h"

namespace vt::balance {

struct Cohort {
  std::string name;  // "aim / greedy"
  std::string bot;   // "aim", "human" or "tap", as the targets name bots
  std::vector<std::vector<const MatchRow*>> careers;  // each in match order
  std::vector<const MatchRow*> rows;
};

struct Analysis {
  std::vector<MatchRow> rows;
  std::vector<Cohort> cohorts;  // in the order of their first row
  int skinsInCatalogue = 0;
};

Analysis Analyse(std::vector<MatchRow> rows);

struct HealthCheck {
  std::string name, value, target;
  std::string status;  // "pass", "warn" or "n/a" (not reached in the run)
  bool pass = true;    // "pass" or "n/a"
};
std::vector<HealthCheck> Health(const Analysis& a, const nlohmann::json& targets);

// A row that breaks a rule of the profile: money below 0, a level skipped, experience at or
// above its level's need, an ability outside 0-25, or a profile its tallies do not explain.
// Empty when the row keeps them all.
std::string BrokenRule(const MatchRow& r);

std::string SummaryCsv(const Analysis& a);
// `baseline` (may be null) is drawn grey and dashed under every chart.
std::string ReportHtml(const Analysis& a, const Analysis* baseline, const std::vector<HealthCheck>& health,
                       const std::string& commandLine);

}  // namespace vt::balance
