#pragma once
// `vortank --simulate N`: N whole duels headless, each started the way the match road
// starts one (Play on the start panel, the matchmaking panel's reveal and countdown), the
// player's tank driven by a bot that taps when its barrel points at the opponent.
#include <cstdint>
#include <iosfwd>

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
  double wallMs = 0;           // wall time of the duel's frames
};

struct SimulateOptions {
  int duels = 1;
  uint64_t seed = 1;
  float aimToleranceDegrees = 12;
  // The profile both duellists grow from: every ability at this level, and the player level.
  int abilityLevel = 0;
  int lifeLevel = -1;  // the life ability on its own; -1: as abilityLevel
  int playerLevel = 1;
};

// Plays one duel in the game scene; the scenes must be registered and the headless
// services installed. Deterministic for a given generator state.
DuelSummary SimulateDuel(const SimulateOptions& o);

// Installs headless services and a memory profile, seeds the generator, plays the duels
// and prints one line per duel and a total line. Returns the process exit code.
int RunSimulate(const SimulateOptions& o, std::ostream& out);

}  // namespace vt
