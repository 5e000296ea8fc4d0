#pragma once
// The rules the game draws by: the opponent's points, aim and hesitation, the match clock,
// the reload, the end panel's experience and ranking draws and its arrow's speed. Read once from
// assets/tuning/rules.json; a missing file or field keeps the built-in value below, and
// `SetRule` ("opponent.shieldFromLevel=16", the simulator's --set) goes over the file.
#include <nlohmann/json.hpp>
#include <string>

namespace vt {

struct DrawnRules {
  // The opponent draws a number of points from [sum - pointsBelow, sum + pointsAbove) of
  // the player's five combat levels, at most pointsCap, and spreads them over damage, spin
  // and life, with critic from criticFromLevel and the shield from shieldFromLevel.
  int pointsBelow = 2, pointsAbove = 5, pointsCap = 125;
  int criticFromLevel = 10, shieldFromLevel = 15;
  // Lined up, it fires when a draw of 0-99 is above max(floor, base - perSpin * spin).
  double hesitationBase = 25, hesitationPerSpin = 0.5, hesitationFloor = 2;
  // Each shot's threshold comes from the steady band with a chance in percent of
  // (4 x spin + 4 x player level) / aimSteadyDivisor, else from the wide band.
  double aimSteadyFrom = 0.9, aimSteadyTo = 1.1, aimWideFrom = 0.25, aimWideTo = 1.75;
  int aimSteadyDivisor = 6;
  int clockSeconds = 60;
  double reloadSeconds = 0.35;
  // Draws from [from, below).
  int winExpFrom = 35, winExpBelow = 50, lossExpFrom = 10, lossExpBelow = 25;
  int winRankingFrom = 30, winRankingBelow = 50, lossRankingFrom = 15, lossRankingBelow = 35;
  // The multiplier arrow's speed, in slider widths per second, from [from, to].
  double arrowSpeedFrom = 0.6, arrowSpeedTo = 1.1;
};

// The rules in force, read on first use.
const DrawnRules& Rules();
// "section.name=value" over the file; false with `error` for a name that is no rule or a
// value that does not read as a number. Applies to the rules read after it.
bool SetRule(const std::string& assignment, std::string& error);
// The rules in force as {"opponent": {...}, "duel": {...}, "tally": {...}, "multiplier": {...}}.
nlohmann::json RulesJson();
// Forgets the rules read and the rules set (tests).
void ResetRules();

}  // namespace vt
