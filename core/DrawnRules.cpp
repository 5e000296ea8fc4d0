/*
 * Builds one set of tuning numbers on first use and keeps it. Built-in values come first, numbers
 * from the JSON asset replace them, and overrides given as text win over both. One table ties each
 * section and name to a member, and loading, override checks and the JSON report all walk it.
 * Changing or clearing overrides drops the built set, so the next read builds it anew.
 */
#include "core/DrawnRules.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

using Slot = std::variant<int DrawnRules::*, double DrawnRules::*>;

// The slot is a pointer to member, so one row serves to read and to write its rule in any
// DrawnRules object.
struct Entry {
  const char* section;
  const char* name;
  Slot slot;
};

// A rule without a row here is neither loaded, overridable nor reported.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries{
      {"opponent", "pointsBelow", &DrawnRules::pointsBelow},
      {"opponent", "pointsAbove", &DrawnRules::pointsAbove},
      {"opponent", "pointsCap", &DrawnRules::pointsCap},
      {"opponent", "criticFromLevel", &DrawnRules::criticFromLevel},
      {"opponent", "shieldFromLevel", &DrawnRules::shieldFromLevel},
      {"opponent", "hesitationBase", &DrawnRules::hesitationBase},
      {"opponent", "hesitationPerSpin", &DrawnRules::hesitationPerSpin},
      {"opponent", "hesitationFloor", &DrawnRules::hesitationFloor},
      {"opponent", "aimSteadyFrom", &DrawnRules::aimSteadyFrom},
      {"opponent", "aimSteadyTo", &DrawnRules::aimSteadyTo},
      {"opponent", "aimWideFrom", &DrawnRules::aimWideFrom},
      {"opponent", "aimWideTo", &DrawnRules::aimWideTo},
      {"opponent", "aimSteadyDivisor", &DrawnRules::aimSteadyDivisor},
      {"duel", "clockSeconds", &DrawnRules::clockSeconds},
      {"duel", "reloadSeconds", &DrawnRules::reloadSeconds},
      {"tally", "winExpFrom", &DrawnRules::winExpFrom},
      {"tally", "winExpBelow", &DrawnRules::winExpBelow},
      {"tally", "lossExpFrom", &DrawnRules::lossExpFrom},
      {"tally", "lossExpBelow", &DrawnRules::lossExpBelow},
      {"tally", "winRankingFrom", &DrawnRules::winRankingFrom},
      {"tally", "winRankingBelow", &DrawnRules::winRankingBelow},
      {"tally", "lossRankingFrom", &DrawnRules::lossRankingFrom},
      {"tally", "lossRankingBelow", &DrawnRules::lossRankingBelow},
      {"multiplier", "arrowSpeedFrom", &DrawnRules::arrowSpeedFrom},
      {"multiplier", "arrowSpeedTo", &DrawnRules::arrowSpeedTo},
  };
  return entries;
}

// Empty means not built yet, or dropped after a change.
std::optional<DrawnRules>& Loaded() {
  static std::optional<DrawnRules> rules;
  return rules;
}

// Keyed by "section.name". Entries outlive a rebuild, so successive overrides add up, and a
// repeated name keeps its last value.
std::map<std::string, double>& Overrides() {
  static std::map<std::string, double> set;
  return set;
}

void Assign(DrawnRules& r, const Slot& slot, double v) {
  // Int rules drop the fraction: 2.9 becomes 2.
  if (auto* i = std::get_if<int DrawnRules::*>(&slot)) r.*(*i) = static_cast<int>(v);
  else r.*std::get<double DrawnRules::*>(slot) = v;
}

}  // namespace

// The reference points into the cached set, so do not hold it across SetRule or ResetRules, which
// destroy that object.
const DrawnRules& Rules() {
  std::optional<DrawnRules>& rules = Loaded();
  if (rules) return *rules;
  rules.emplace();
  const nlohmann::json file = LoadJsonAsset("tuning/rules.json");
  for (const Entry& e : Entries()) {
    const std::string name = fmt::format("{}.{}", e.section, e.name);
    if (auto it = Overrides().find(name); it != Overrides().end()) {
      Assign(*rules, e.slot, it->second);
      continue;
    }
    // Each level is checked before it is indexed, as a const JSON value must not be indexed with a
    // missing key. An absent rule keeps its built-in value silently.
    if (!file.is_object() || !file.contains(e.section) || !file[e.section].is_object() || !file[e.section].contains(e.name))
      continue;
    const nlohmann::json& v = file[e.section][e.name];
    if (v.is_number()) Assign(*rules, e.slot, v.get<double>());
    else Logf("tuning: rules.json's {} is not a number; the built-in value stays", name);
  }
  return *rules;
}

bool SetRule(const std::string& assignment, std::string& error) {
  const size_t eq = assignment.find('=');
  const std::string name = assignment.substr(0, eq);
  bool known = false;
  for (const Entry& e : Entries()) known |= name == fmt::format("{}.{}", e.section, e.name);
  double value = 0;
  bool number = false;
  if (eq != std::string::npos) {
    try {
      size_t used = 0;
      value = std::stod(assignment.substr(eq + 1), &used);
      // The whole text after the sign must be consumed: "duel.clockSeconds=45" uses 2 of 2
      // characters and passes, while "45s" uses 2 of 3 and is refused. Text that stod cannot
      // convert throws and leaves the flag false.
      number = used == assignment.size() - eq - 1;
    } catch (const std::exception&) {
    }
  }
  if (!known || !number) {
    error = fmt::format("--set \"{}\": not SECTION.NAME=NUMBER with a rule of assets/tuning/rules.json", assignment);
    return false;
  }
  Overrides()[name] = value;
  // Without this, a set that is already built would go on returning the old value.
  Loaded().reset();
  return true;
}

nlohmann::json RulesJson() {
  const DrawnRules& r = Rules();
  nlohmann::json j = nlohmann::json::object();
  for (const Entry& e : Entries()) {
    if (auto* i = std::get_if<int DrawnRules::*>(&e.slot)) j[e.section][e.name] = r.*(*i);
    else j[e.section][e.name] = r.*std::get<double DrawnRules::*>(e.slot);
  }
  return j;
}

void ResetRules() {
  Overrides().clear();
  // Both must go: the built set still contains the overridden numbers.
  Loaded().reset();
}

}  // namespace vt
