#pragma once
// `vortank --simulate N`: N whole matches headless through the real panels, the way a
// player goes round the loop: Play on the start panel, the matchmaking reveal and
// countdown, the duel (the player's tank driven by a bot that taps when its barrel points
// at the opponent, or at a fixed rate), the end panel's tally, Continue, and the next
// start screen. A gift offered at a scene start is redeemed. After every physics step of
// the duel both tanks must stand wholly inside the arena's floor rectangle. Buttons are pressed as the scenario runner's
// `press` does (only active, enabled ones, through Button::Click).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct DuelSummary {
  bool playerWon = false;
  bool finished = false;       // a tank died before the frame cap
  double seconds = 0;          // from StartGame to the first death
  int damageDealt = 0;         // the match controller's counter (full damage of each hit)
  int damageTaken = 0;         // life the player's bar lost
  int shotsPlayer = 0, shotsEnemy = 0;
  int criticalsPlayer = 0, criticalsEnemy = 0;
  int shieldAbsorbed = 0;      // hits on a live tank that its shield took
  int hitsPlayer = 0, hitsEnemy = 0;  // bullets that struck the other tank (its shield too)
  int enemyLevels[5] = {};     // the opponent's drawn damage, critic, life, spin and shield
  double wallMs = 0;           // wall time of the duel's frames, from Play to the first death
  double gameSeconds = 0;      // game time of those frames (the matchmaking and countdown too)
  int64_t physicsSteps = 0;    // physics steps among them
  std::string escape;          // the first physics step that found a tank outside the floor
};

// What the end panel showed for one match, read from its labels.
struct MatchTally {
  int exp = 0;      // "+N EXP."
  int ranking = 0;  // "+N" after a win, "-N" after a defeat
  int damage = 0, win = 0, moneyBonus = 0;
  int coins = 0;    // the total row
};

struct MatchSummary {
  DuelSummary duel;
  MatchTally tally;
  bool completed = false;  // back on a start screen after Continue
  std::string giftRedeemed;  // id of the gift skin redeemed before this match's Play
  std::string giftAfter;     // id of the gift the next start screen offered, redeemed
  int64_t spent = 0;         // coins the bot spent on the start screen and in the shop
  int upgradesBought = 0, skinsBought = 0;
  std::string skinBought;    // the last skin bought (and worn) before this match's Play
  std::string failure;       // what the loop waited for in vain
  std::string violation;     // a purchase that broke the profile's rules
  int videosTaken = 0;       // upgrade and multiplier videos watched (not the gift's)
  int multiplier = 0;        // the end panel's arrow when its video was taken, else 0
  int64_t videoCoins = 0;    // what the multiplier video paid
};

// What the bot does with its coins and the videos on offer between matches.
enum class Buying {
  None,    // plays on
  Greedy,  // buys the cheapest upgrade it can afford until none is left
  Saver,   // buys the cheapest locked skin once it can afford one, never an upgrade
  Videos,  // takes every video: the end panel's multiplier and the free upgrades
};

struct SimulateOptions {
  int duels = 1;
  uint64_t seed = 1;
  float aimToleranceDegrees = 12;
  // Above 0: the bot taps every this many seconds from the start of the duel, wherever the
  // barrel points, as a player hammering the screen does.
  double tapEverySeconds = 0;
  // A human-like bot: it aims at a point off the opponent by an error drawn per shot
  // (normal, this many degrees of spread) and taps ahead of the barrel reaching it by
  // `anticipationSeconds`, less a reaction time drawn per shot (normal, mean and spread in
  // seconds, at least 0.1 s): a slow reaction lands late. Its draws come from its own
  // generator, seeded from `seed`, so the game's draws stay the game's.
  bool human = false;
  double reactionSeconds = 0.25, reactionSpread = 0.08, anticipationSeconds = 0.25;
  double aimErrorDegrees = 8;
  Buying buying = Buying::None;
  // Store keys set before the first match (a fixed profile), after the level options.
  std::vector<std::pair<std::string, int>> profile;
  // The profile both duellists grow from: every ability at this level, and the player level.
  int abilityLevel = 0;
  int lifeLevel = -1;  // the life ability on its own; -1: as abilityLevel
  int playerLevel = 1;
  // Soak: between matches the bot buys every upgrade it can afford on the start screen
  // and, every `shopEvery` matches, the cheapest skin it can afford in the shop; the run
  // fails when the resident set grew by more than `rssBoundKb` from match 1 to the last.
  bool soak = false;
  int shopEvery = 7;
  long rssBoundKb = 8 * 1024;
  // Keep the preference store / HTTP client already installed (a data folder's SQLite
  // store, the real client) instead of a memory store / scripted answers.
  bool keepStore = false;
  bool keepHttp = false;
};

// The scripted and recording services --simulate runs with, and a memory profile; the
// store and the HTTP client already installed stay when `o` says to keep them.
void InstallHeadlessServices(const SimulateOptions& o = {});

// Plays one duel in the game scene; the scenes must be registered and the headless
// services installed. Deterministic for a given generator state.
DuelSummary SimulateDuel(const SimulateOptions& o);

// Plays one match from the start screen of the running game scene to the next start screen
// (redeeming a gift the scene opened with, and one the next start screen opens with). The headless services must be installed.
// `index` counts the matches of the run from 0 (the soak shops on some of them).
MatchSummary SimulateMatch(const SimulateOptions& o, int index = 0);

// Installs the headless services, sets the profile `o` asks for, seeds the generator and
// loads the game scene: where the first match of a run starts.
void StartRun(const SimulateOptions& o);

// Installs the headless services (InstallHeadlessServices), seeds the generator, plays the
// matches round the loop and prints one line per match, a total line and the profile,
// checked against the printed tallies. Returns 0 when every match came round and the
// profile matches, else 1.
int RunSimulate(const SimulateOptions& o, std::ostream& out);

}  // namespace vt
