/*
 * Turns callbacks from the engine, the input, the buttons and the HTTP client into a file of JSON
 * lines for each match. A load of the game scene writes a header with the starting state; inputs,
 * presses and answers then go out as they happen, while frame hashes gather into blocks. The next
 * scene change, or the end of the run, flushes the last block and writes the final state. Within a
 * frame the phase goes from Poll at the input sample to Steps at the UI dispatch and back to
 * Between at the frame's end, and that decides which clicks are written.
 */
#include "app/replay/match_recorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/replay/match_state.h"
#include "app/replay/replay_format.h"
#include "app/replay/replay_http.h"
#include "app/scenario/scenario_runner.h"
#include "platform/crash/crash.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"

namespace vt::replay {
namespace {

namespace fs = std::filesystem;

// Where a frame stands when a button is clicked: between frames (a bot's or a test's
// press), in the services' polls (a developer's timed press) or in the frame's own steps,
// which a replay reproduces by itself.
enum class Phase { Between, Poll, Steps };

class MatchRecorder {
 public:
  explicit MatchRecorder(RecorderOptions o) : o_(std::move(o)) {}
  // A match under way keeps its open files. The count restarts, so the next match gets the new
  // file's own name and not a numbered one.
  void Reset(RecorderOptions o) {
    o_ = std::move(o);
    matches_ = 0;
  }

  // The old match has to end first, because Begin drops the open files and resets the event count.
  // An empty name means the run is stopping; a change to any other scene, a menu included, is
  // written as "reload".
  void SceneEnding(const std::string& next) {
    if (recording_) End(next.empty() ? "stop" : "reload");
    // A replay being played is not a match of its own.
    if (next == "game" && !TheInput().replaying()) Begin();
  }

  void Sampled() {
    // Set even when nothing is recorded, so a match that begins later in the frame finds the right
    // phase.
    phase_ = Phase::Poll;
    if (!recording_) return;
    if (const glm::vec2 s = ScreenSize(); s != screen_) {
      screen_ = s;
      Write(Event("screen", {s.x, s.y}, Frame()));
    }
  }

  void Applied(const InputEvent& e) {
    if (!recording_) return;
    switch (e.kind) {
      case InputEvent::Down: return Write(Event("down", {e.pos.x, e.pos.y}, Frame()));
      case InputEvent::Up: return Write(Event("up", {e.pos.x, e.pos.y}, Frame()));
      case InputEvent::Move: return Write(Event("move", {e.pos.x, e.pos.y}, Frame()));
      case InputEvent::KeyPress:
        // Asks for a part check when this frame ends.
        checkAt_ = Frame();
        return Write(Event("key", KeyName(e.key), Frame()));
    }
  }

  // Clicks made in the frame's own steps are left out, since the recorded pointer and key events
  // bring them about again; writing them too would press the button twice.
  void Clicked(Button& b) {
    if (!recording_ || phase_ == Phase::Steps) return;
    Scene* scene = Engine::Get().scene();
    if (!scene) return;
    const std::string binding = b.binding();
    // Buttons may share a binding, so n counts those with the same one that come earlier in the
    // scene: the third such button gets 2.
    int n = 0;
    for (Button* other : scene->All<Button>()) {
      if (other == &b) break;
      if (other->binding() == binding) ++n;
    }
    const bool between = phase_ == Phase::Between;
    // A press between frames first shows its effect in the next one: a click after frame 120 has
    // ended is written, and checked, as 121.
    checkAt_ = between ? Frame() + 1 : Frame();
    Line line = Event("press", binding, checkAt_);
    line["n"] = n;
    line["phase"] = between ? "between" : "poll";
    Write(line);
  }

  void Answered(const std::string& url, const HttpResult& r, bool now) {
    if (!recording_) return;
    Line line = Event("http", url, Frame());
    // A line has either the error or the status and body, never both.
    if (r.connectionError) line["error"] = r.error;
    else line["status"] = r.status, line["body"] = r.body;
    if (now) line["now"] = true;
    Write(line);
  }

  void Stepping() { phase_ = Phase::Steps; }

  void FrameEnded() {
    phase_ = Phase::Between;
    if (!recording_) return;
    const TimeState& t = Engine::Get().time();
    // The frame in which the match began is not hashed; the first hash belongs to a later one.
    if (t.frame <= start_) return;
    // Part checks name what parted; a press or a key is where a replay most often does.
    const bool check = checkAt_ == t.frame || t.frame % kBlockFrames == 0;
    if (blockHashes_.empty()) blockFirst_ = t.frame;
    // Each frame adds a fixed number of digits, so a hash's place in the string gives its frame,
    // counted from blockFirst_.
    blockHashes_ += Hex(FrameHash(), kFrameHashDigits);
    // Whole microseconds, so 1/60 s becomes 16667. With fixed frames the list stays empty and the
    // block has no "dt".
    if (!t.fixedFrames) blockDeltas_.push_back(std::llround(t.deltaTime * 1e6));
    if (check) {
      Line c = Line::object();
      for (auto& [path, value] : MatchParts(true)) c[CheckKey(path)] = Hex(value, 8);
      Write({{"f", t.frame}, {"check", c}});
    }
    if (static_cast<int>(blockHashes_.size()) >= kBlockFrames * kFrameHashDigits) FlushBlock();
  }

  // With both --record and a kept file open, this is the kept one, which Begin opens last.
  std::string path() const { return recording_ && !paths_.empty() ? paths_.back() : std::string(); }

 private:
  static int64_t Frame() { return Engine::Get().time().frame; }

  // Only lines made here count as events; the header, checks, frame blocks and end do not, which
  // lets End spot a match where nothing happened.
  Line Event(const char* what, Line value, int64_t frame) {
    ++events_;
    return Line{{"f", frame}, {what, std::move(value)}};
  }

  void Write(const Line& line) {
    // Bytes that are not valid UTF-8, as a web answer may hold, are replaced; the default would
    // throw in the middle of a match.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    for (auto& out : outs_) {
      *out << text;
      out->flush();  // a crash keeps what came before it
    }
  }

  void FlushBlock() {
    if (blockHashes_.empty()) return;
    Line line{{"f", blockFirst_}, {"frames", blockHashes_}};
    if (!blockDeltas_.empty()) line["dt"] = blockDeltas_;
    Write(line);
    blockHashes_.clear();
    blockDeltas_.clear();
  }

  void Begin() {
    ++matches_;
    outs_.clear();
    paths_.clear();
    if (!o_.file.empty()) Open(NumberedPath(o_.file, matches_));
    if (!o_.keepDir.empty()) {
      std::error_code ec;
      // A failure here is not reported by itself; Open then cannot create the file and logs that.
      fs::create_directories(o_.keepDir, ec);
      Open(o_.keepDir + "/" + StampedName());
    }
    recording_ = true;
    const TimeState& t = Engine::Get().time();
    start_ = t.frame;
    checkAt_ = start_;
    events_ = 0;
    screen_ = ScreenSize();
    const Input& in = TheInput();
    // The generator's state is what counts, not the seed: by a later match the generator has moved
    // on from it.
    Line header{{"vortankReplay", kFormat},
                {"version", AppVersion()},
                {"seed", o_.seed},
                {"rng", RngJson(Rng().State())},
                {"clock", ClockJson(t)},
                {"screen", {screen_.x, screen_.y}},
                {"pointer", {{"held", in.PointerHeld()}, {"at", {in.PointerPosition().x, in.PointerPosition().y}}}},
                {"language", Language()},
                {"services", o_.services},
                {"settings", Line(SettingsJson(TheSettings()))},
                {"profile", Line(scenario::DumpPrefs())}};
    Write(header);
    RecordHttp([this](const std::string& url, const HttpResult& r, bool now) { Answered(url, r, now); });
    if (!paths_.empty()) crash::SetNote("replay of the match: " + paths_.back());
  }

  void End(const char* by) {
    // The last block is usually partly filled and must come before the end line.
    FlushBlock();
    const Json end = FinalState();
    Write({{"f", Frame()}, {"end", Line(end)}, {"hash", Hex(Hash(end.dump()))}, {"by", by}});
    // Closes the files before they may be removed below.
    outs_.clear();
    recording_ = false;
    crash::SetNote("");
    // A run that stops on the screen after a match leaves nothing worth replaying, and
    // would push a real match out of the kept ones.
    if (events_ == 0 && std::string_view(by) == "stop") {
      std::error_code ec;
      for (const std::string& p : paths_) fs::remove(p, ec);
    }
    if (!o_.keepDir.empty()) KeepNewest();
  }

  // A file that cannot be opened is logged and skipped, and the other one still records. outs_ and
  // paths_ grow together, so they stay in step.
  void Open(const std::string& path) {
    auto out = std::make_unique<std::ofstream>(path, std::ios::trunc);
    if (!*out) {
      Logf("replay: cannot write {}", path);
      return;
    }
    outs_.push_back(std::move(out));
    paths_.push_back(path);
  }

  // Sortable by time, and apart within one second by the process and the match.
  std::string StampedName() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return fmt::format("replay-{}-{}-{}.jsonl", stamp, getpid(), matches_);
  }

  void KeepNewest() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(o_.keepDir, ec)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("replay-") && name.ends_with(".jsonl")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      std::error_code e1, e2;
      const auto ta = fs::last_write_time(a, e1), tb = fs::last_write_time(b, e2);
      return ta != tb ? ta < tb : a.filename() < b.filename();
    });
    // Oldest come first, so with 7 files and 5 kept, 0 and 1 go. Adding on the left avoids a size
    // below zero, which would wrap, when fewer than 5 exist.
    for (size_t i = 0; i + kKeptReplays < files.size(); ++i) fs::remove(files[i], ec);
  }

  RecorderOptions o_;
  bool recording_ = false;
  int matches_ = 0;
  int64_t start_ = -1, checkAt_ = -1, blockFirst_ = 0;
  int events_ = 0;
  Phase phase_ = Phase::Between;
  glm::vec2 screen_{0};
  std::string blockHashes_;
  std::vector<int64_t> blockDeltas_;
  std::vector<std::unique_ptr<std::ofstream>> outs_;
  std::vector<std::string> paths_;
};

MatchRecorder* gRecorder = nullptr;

}  // namespace

void InstallRecorder(const RecorderOptions& options) {
  if (gRecorder) return gRecorder->Reset(options);
  gRecorder = new MatchRecorder(options);  // lives as long as the engine's hooks
  Engine& e = Engine::Get();
  e.onSceneEnding.push_back([](const std::string& next) { gRecorder->SceneEnding(next); });
  e.onFrameEnd.push_back([] { gRecorder->FrameEnded(); });
  // The wrapper keeps the dispatch found here and marks the phase before calling it.
  // InstallEngineHooks assigns uiDispatch outright, so running it afterwards would drop the
  // wrapper.
  auto dispatch = e.uiDispatch;
  e.uiDispatch = [dispatch] {
    gRecorder->Stepping();
    if (dispatch) dispatch();
  };
  Input& in = TheInput();
  in.onSample = [] { gRecorder->Sampled(); };
  in.onApplied = [](const InputEvent& ev) { gRecorder->Applied(ev); };
  Button::onClick = [](Button& b) { gRecorder->Clicked(b); };
}

std::string CurrentReplayPath() { return gRecorder ? gRecorder->path() : std::string(); }

}  // namespace vt::replay
