#pragma once
// Plays a replay file back against the real game: the recorded profile, settings, clock
// and generator, the headless stand-ins with the recorded HTTP answers, each input and
// press on its frame; after every frame the state's hash against the recorded one.
//
//   ReplayPlayer p;
//   if (!p.Load(path, error)) ...;         // another version, or not a replay
//   p.Start();
//   while (!p.done()) { p.BeforeFrame(); Engine::Get().Frame(p.NextDelta()); p.AfterFrame(); }
//   return p.Report(std::cout);            // 0: the recorded final state; 1: parted
#include <climits>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/replay/replay_http.h"
#include "platform/engine/reflect.h"

namespace vt::replay {

class ReplayPlayer {
 public:
  ReplayPlayer();
  ~ReplayPlayer();
  bool Load(const std::string& path, std::string& error);
  void Start();
  bool done() const { return finished_; }
  int64_t frame() const;
  int64_t endFrame() const { return endFrame_; }
  // The recorded frame time of the next frame (windowed recordings); 0 for fixed frames.
  double NextDelta() const;
  void BeforeFrame();
  void AfterFrame();
  // Prints the verdict line; 0 when the recorded final state was reached, else 1.
  int Report(std::ostream& out);
  // Called by the engine hooks the player installs.
  void SceneEnding(const std::string& next);
  void PollPresses();

 private:
  void Press(const Json& e);
  void Part(int64_t frame, const std::string& path);
  void TakeFinal();

  std::string path_;
  Json header_;
  std::map<int64_t, std::vector<Json>> events_;
  std::map<int64_t, std::string> frameHashes_;
  std::map<int64_t, int64_t> deltas_;  // microseconds
  std::map<int64_t, Json> checks_;
  std::vector<RecordedAnswer> answers_;
  Json end_;
  std::string endHash_, endBy_;
  int64_t endFrame_ = -1, lastFrame_ = -1;

  bool finished_ = false, haveFinal_ = false;
  Json final_;
  int64_t parted_ = kNotParted, namedAt_ = kNotParted;
  static constexpr int64_t kNotParted = INT64_MIN;
  std::string partedPath_;
};

// `vortank --replay FILE --headless`: as fast as the machine goes.
int PlayHeadless(const std::string& path, std::ostream& out);

}  // namespace vt::replay
