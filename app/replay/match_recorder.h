#pragma once
// Records every match (each load of the game scene up to the next load or the end of the
// run) as a replay file: what it started from, each input on the frame it landed on, each
// press made from outside the frame's steps, each HTTP answer, a hash of every frame and
// the final state. See docs/replays.md.
#include <cstdint>
#include <string>

namespace vt::replay {

constexpr int kKeptReplays = 5;

struct RecorderOptions {
  // --record FILE: the first match goes there, later ones beside it (FILE-2, FILE-3, ...).
  std::string file;
  // The state folder's replays/: every match gets a file there; the newest kKeptReplays stay.
  std::string keepDir;
  uint64_t seed = 1;            // the run's seed, for the reader
  std::string services;         // "headless" (scripted answers) or "desktop"
};

// Hooks into the engine, the input, the buttons and the HTTP client, once per process
// (after InstallEngineHooks); a later call only changes the options for the next match.
void InstallRecorder(const RecorderOptions& options);
// The file of the match being recorded ("" when none); the crash trace names it too.
std::string CurrentReplayPath();

}  // namespace vt::replay
