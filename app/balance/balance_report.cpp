/*
 * Turns a run's options into a report folder: each pairing of bot and buying strategy becomes a
 * cohort of careers, which worker processes play. RunReport builds the jobs, reads any baseline,
 * runs the careers and writes matches.csv. It then reads that file back, so analysis, health
 * checks and pages work from the rows as stored. ParseProfile prepares the starting profile, and
 * TuningJson records the settings and file hashes behind the numbers. Option errors end the run
 * before a career is played, while failed careers still leave a report and change only the return
 * value.
 */
#include "app/balance/balance_report.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "app/balance/career_pool.h"
#include "app/balance/match_row.h"
#include "app/balance/report_pages.h"
#include "core/DrawnRules.h"
#include "core/ProfileKeys.h"
#include "core/Tuning.h"
#include "platform/engine/settings.h"

namespace vt::balance {
namespace {

using Json = nlohmann::json;

// Maps the option's short names to store keys. ParseProfile also compares the pointers themselves
// to choose a value's range, so entries must point at the ProfileKeys objects and not at copies.
// Here "coins" is the balance held, while "money" is an ability level.
const std::map<std::string, const std::string*>& ProfileNames() {
  static const std::map<std::string, const std::string*> names{
      {"level", &ProfileKeys::PP_PLAYERLEVEL},       {"exp", &ProfileKeys::PP_CURRENT_EXP},
      {"coins", &ProfileKeys::PP_MONEY},             {"ranking", &ProfileKeys::PP_RANKING},
      {"damage", &ProfileKeys::PP_HABILITY_DAMAGE},  {"critic", &ProfileKeys::PP_HABILITY_CRITIC},
      {"life", &ProfileKeys::PP_HABILITY_LIFE},      {"spin", &ProfileKeys::PP_HABILITY_SPIN},
      {"shield", &ProfileKeys::PP_HABILITY_SHIELD},  {"money", &ProfileKeys::PP_HABILITY_MONEY},
  };
  return names;
}

// A bot's name as the report writes it, and the simulator options that make it.
bool ApplyBot(const std::string& bot, SimulateOptions& s, std::string& error) {
  if (bot == "aim") return true;
  if (bot == "human") {
    s.human = true;
    return true;
  }
  // The interval is the text after the four characters of the prefix, so "tap:0.5" gives 0.5
  // seconds. An interval of zero or less falls through to the error below.
  if (bot.rfind("tap:", 0) == 0) {
    try {
      s.tapEverySeconds = std::stod(bot.substr(4));
    } catch (const std::exception&) {
    }
    if (s.tapEverySeconds > 0) return true;
  }
  error = fmt::format("bot \"{}\": not aim, human or tap:SECONDS", bot);
  return false;
}

bool ApplyStrategy(const std::string& name, SimulateOptions& s, std::string& error) {
  static const std::map<std::string, Buying> strategies{
      {"none", Buying::None}, {"greedy", Buying::Greedy}, {"saver", Buying::Saver}, {"videos", Buying::Videos}};
  const auto it = strategies.find(name);
  if (it == strategies.end()) {
    error = fmt::format("strategy \"{}\": not none, greedy, saver or videos", name);
    return false;
  }
  s.buying = it->second;
  return true;
}

// splitmix64 of the run's seed and the career: careers far apart in the generator's space.
uint64_t CareerSeed(uint64_t seed, int career) {
  // Career numbers run on across cohorts, so with ten careers each the second cohort starts at 11
  // and shares no career number with the first. The unsigned arithmetic wraps by design.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(career);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A path that cannot be opened yields an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The loop variable is unsigned so that bytes above 127 are not sign-extended before the xor,
  // which would change the hash.
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return fmt::format("{:016x}", h);
}

Json TuningJson(const ReportOptions& o, int perCareer) {
  Json t;
  t["version"] = AppVersion();
  t["commandLine"] = o.commandLine;
  t["seed"] = o.seed;
  t["careersPerCohort"] = o.careers;
  t["matchesPerCohort"] = o.matches;
  t["matchesPerCareer"] = perCareer;
  t["bots"] = o.bots;
  t["strategies"] = o.strategies;
  Json profile = Json::object();
  for (const auto& [key, value] : o.profile) profile[key] = value;
  t["profile"] = profile;
  // Default options are enough here: the report's jobs change only the human flag, the tap
  // interval, the buying, the profile and the seed, so these bot values are the ones played with.
  const SimulateOptions bots;
  t["botTuning"] = {{"aimToleranceDegrees", bots.aimToleranceDegrees},
                    {"humanReactionSeconds", bots.reactionSeconds},
                    {"humanReactionSpread", bots.reactionSpread},
                    {"humanAnticipationSeconds", bots.anticipationSeconds},
                    {"humanAimErrorDegrees", bots.aimErrorDegrees}};
  t["match"] = {{"EXP_BASE", MatchTuning::EXP_BASE},
                {"EXP_MULTI_PER_LEVEL", MatchTuning::EXP_MULTI_PER_LEVEL},
                {"HABILITY_LEVEL_MAX", MatchTuning::HABILITY_LEVEL_MAX},
                {"HABILITY_DAMAGE_BASE", MatchTuning::HABILITY_DAMAGE_BASE},
                {"HABILITY_CRITIC_BASE", MatchTuning::HABILITY_CRITIC_BASE},
                {"HABILITY_LIFE_BASE", MatchTuning::HABILITY_LIFE_BASE},
                {"HABILITY_DAMAGE_VALUE", MatchTuning::HABILITY_DAMAGE_VALUE},
                {"HABILITY_CRITIC_VALUE", MatchTuning::HABILITY_CRITIC_VALUE},
                {"HABILITY_LIFE_VALUE", MatchTuning::HABILITY_LIFE_VALUE},
                {"HABILITY_MONEY_BASE", MatchTuning::HABILITY_MONEY_BASE}};
  t["rules"] = RulesJson();  // in force: the file with any --set over it
  Json files = Json::object();
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(AssetsDir() + "/tuning"))
    if (entry.path().extension() == ".json") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    const std::string bytes = ReadFile(p.string());
    // Exceptions are off in the parse, so a malformed file becomes a discarded value and does not
    // throw. The hash covers the raw bytes, so even a change of whitespace shows.
    files["tuning/" + p.filename().string()] = {{"fnv1a64", Fnv1a64(bytes)},
                                                {"values", Json::parse(bytes, nullptr, false)}};
  }
  t["files"] = files;
  return t;
}

}  // namespace

// Items are split at commas and appended to `keys` in order, repeats included. Empty text succeeds
// and adds nothing, while an empty item between two commas is an error. Items accepted before a
// bad one stay in `keys`.
bool ParseProfile(const std::string& text, std::vector<std::pair<std::string, int>>& keys, std::string& error) {
  std::stringstream ss(text);
  for (std::string item; std::getline(ss, item, ',');) {
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const auto it = ProfileNames().find(name);
    int value = 0;
    bool ok = eq != std::string::npos && it != ProfileNames().end();
    if (ok) {
      try {
        size_t used = 0;
        value = std::stoi(item.substr(eq + 1), &used);
        // The whole text after the equals sign must be used up: for "level=12x" stoi reads 2 of 3
        // characters, so the item is refused.
        ok = used == item.size() - eq - 1 && value >= 0;
      } catch (const std::exception&) {
        ok = false;
      }
    }
    // Whatever is not level, coins, ranking or experience counts as an ability and gets the upper
    // limit below. Testing `ok` first keeps the end iterator from being dereferenced.
    const bool ability = ok && it->second != &ProfileKeys::PP_PLAYERLEVEL && it->second != &ProfileKeys::PP_MONEY &&
                         it->second != &ProfileKeys::PP_RANKING && it->second != &ProfileKeys::PP_CURRENT_EXP;
    if (!ok || (ability && value > MatchTuning::HABILITY_LEVEL_MAX) ||
        (it->second == &ProfileKeys::PP_PLAYERLEVEL && value < 1)) {
      error = fmt::format("--profile: \"{}\" is not NAME=VALUE with a name of level, exp, coins, ranking, damage, "
                          "critic, life, spin, shield, money and a value in its range",
                          item);
      return false;
    }
    keys.emplace_back(*it->second, value);
  }
  return true;
}

int RunReport(const ReportOptions& given, std::ostream& out) {
  ReportOptions o = given;
  if (o.bots.empty()) o.bots = {"aim"};
  if (o.strategies.empty()) o.strategies = {"none"};
  // Each career needs at least one match, so a cohort must have no fewer matches than careers.
  if (o.careers < 1 || o.matches < o.careers) {
    out << fmt::format("report: {} matches cannot be split over {} careers\n", o.matches, o.careers);
    return 1;
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
  int workers = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<CareerJob> jobs;
  for (const std::string& bot : o.bots)
    for (const std::string& strategy : o.strategies)
      for (int c = 0; c < o.careers; ++c) {
        CareerJob j;
        j.career = static_cast<int>(jobs.size()) + 1;
        // The remainder goes to the first careers, one match each: 103 matches over 10 careers
        // gives 11 to the first three and 10 to the rest.
        j.matches = o.matches / o.careers + (c < o.matches % o.careers);
        j.bot = bot;
        j.strategy = strategy;
        std::string error;
        if (!ApplyBot(bot, j.sim, error) || !ApplyStrategy(strategy, j.sim, error)) {
          out << "report: " << error << "\n";
          return 1;
        }
        j.sim.profile = o.profile;
        j.sim.seed = CareerSeed(o.seed, j.career);
        jobs.push_back(std::move(j));
      }
  // Read before any career is played, so an unreadable baseline costs no simulation time, and a
  // baseline in the output folder itself is loaded before its matches.csv is overwritten.
  std::vector<MatchRow> baseline;
  if (!o.baseline.empty()) {
    std::string error;
    if (!ReadMatchesCsv(o.baseline + "/matches.csv", baseline, error)) {
      out << "report: baseline: " << error << "\n";
      return 1;
    }
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(o.dir, ec);
  if (ec) {
    out << fmt::format("report: cannot make {}: {}\n", o.dir, ec.message());
    return 1;
  }
  const PoolResult pool = RunCareers(jobs, workers, o.dir + "/.careers", o.progress);
  {
    // The enclosing block closes the stream, which flushes the rows before ReadMatchesCsv opens
    // the same file.
    std::ofstream csv(o.dir + "/matches.csv", std::ios::binary);
    csv << MatchesCsvHeader() << "\n";
    for (const std::string& line : pool.lines) csv << line << "\n";
  }
  std::vector<MatchRow> rows;
  std::string error;
  // Reading back puts this run through the same rounding as a baseline: durations carry three
  // decimals in both.
  if (!ReadMatchesCsv(o.dir + "/matches.csv", rows, error)) {
    out << "report: " << error << "\n";
    return 1;
  }
  // The per-career figure is the rounded-down quotient, 10 in the example of 103 matches over 10
  // careers.
  std::ofstream(o.dir + "/tuning.json") << TuningJson(o, o.matches / o.careers).dump(2) << "\n";
  const Json targets = Json::parse(ReadFile(AssetsDir() + "/tuning/balance.json"), nullptr, false);
  const Analysis now = Analyse(rows), before = Analyse(baseline);
  std::ofstream(o.dir + "/summary.csv") << SummaryCsv(now);
  const std::vector<HealthCheck> health = Health(now, targets);
  std::ofstream(o.dir + "/report.html") << ReportHtml(now, o.baseline.empty() ? nullptr : &before, health,
                                                      o.commandLine);
  int warned = 0;
  for (const HealthCheck& h : health) warned += !h.pass;
  out << fmt::format("report: {} matches in {} careers on {} workers into {}; health {} of {} checks pass\n",
                     rows.size(), jobs.size(), workers, o.dir, health.size() - warned, health.size());
  for (const HealthCheck& h : health)
    if (!h.pass) out << fmt::format("  warn  {}: {} (target {})\n", h.name, h.value, h.target);
  for (const std::string& f : pool.failures) out << "report: " << f << "\n";
  // Health warnings are printed but do not affect the return value; only failed careers do.
  return pool.failures.empty() ? 0 : 1;
}

}  // namespace vt::balance
