/*
 * Replays a recorded match and stops when the state departs from the recording or the end frame is
 * reached. Load sorts the file's lines into maps keyed by frame, and Start rebuilds the starting
 * state from the header. Each frame then needs BeforeFrame, the engine's Frame and AfterFrame in
 * that order, and Report turns the outcome into an exit code. The engine's hooks find the running
 * player through one global pointer, so a single player at a time receives them.
 */
#include "app/replay/replay_player.h"

#include <fmt/format.h>

#include <ostream>

#include "app/replay/match_state.h"
#include "app/replay/replay_format.h"
#include "app/scenario/headless_services.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"

namespace vt::replay {
namespace {

ReplayPlayer* gPlayer = nullptr;

// The hooks go into the engine's lists once and are shared by later players. They look up gPlayer
// when called instead of capturing a player that may be gone by then.
void InstallHooksOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine& e = Engine::Get();
  e.onSceneEnding.push_back([](const std::string& next) {
    if (gPlayer) gPlayer->SceneEnding(next);
  });
  e.pollers.push_back([](double) {
    if (gPlayer) gPlayer->PollPresses();
  });
}

glm::vec2 Point(const Json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

}  // namespace

ReplayPlayer::ReplayPlayer() { InstallHooksOnce(); }

ReplayPlayer::~ReplayPlayer() {
  // A player started since then keeps its hooks, because only the current one is cleared.
  if (gPlayer == this) gPlayer = nullptr;
  TheInput().SetReplaying(false);
}

bool ReplayPlayer::Load(const std::string& path, std::string& error) {
  path_ = path;
  std::vector<Json> lines;
  if (!ReadLines(path, lines, error)) return false;
  if (lines.empty() || !lines[0].contains("vortankReplay")) {
    error = fmt::format("{} is not a vortank replay (its first line has no \"vortankReplay\")", path);
    return false;
  }
  header_ = lines[0];
  const std::string version = header_.value("version", "");
  if (version != AppVersion() || header_.value("vortankReplay", 0) != kFormat) {
    error = fmt::format("{} was recorded by vortank {} (replay format {}); this is vortank {}, which plays only its own "
                        "replays",
                        path, version.empty() ? "of no version" : version, header_.value("vortankReplay", 0),
                        AppVersion());
    return false;
  }
  try {
    for (size_t i = 1; i < lines.size(); ++i) {
      const Json& l = lines[i];
      const int64_t f = l.at("f").get<int64_t>();
      if (l.contains("frames")) {
        const std::string hashes = l["frames"].get<std::string>();
        // One string holds the hashes of consecutive frames, six digits each: with "f" 120 and
        // twelve digits, the first six belong to frame 120 and the rest to 121.
        for (size_t k = 0; k * kFrameHashDigits < hashes.size(); ++k) {
          frameHashes_[f + static_cast<int64_t>(k)] = hashes.substr(k * kFrameHashDigits, kFrameHashDigits);
          lastFrame_ = std::max(lastFrame_, f + static_cast<int64_t>(k));
        }
        if (l.contains("dt"))
          for (size_t k = 0; k < l["dt"].size(); ++k) deltas_[f + static_cast<int64_t>(k)] = l["dt"][k].get<int64_t>();
      } else if (l.contains("check")) {
        checks_[f] = l["check"];
      } else if (l.contains("end")) {
        end_ = l["end"];
        endHash_ = l.value("hash", "");
        endBy_ = l.value("by", "stop");
        endFrame_ = f;
      } else if (l.contains("http")) {
        // Filled field by field: g++ 12 at -O3 takes the designated form's cleanup path for
        // a read of the unset HttpResult (a false -Wmaybe-uninitialized).
        RecordedAnswer a;
        a.frame = f;
        a.url = l["http"].get<std::string>();
        a.now = l.value("now", false);
        if (l.contains("error")) {
          a.result.connectionError = true;
          a.result.error = l["error"].get<std::string>();
        } else {
          a.result.status = l.value("status", 0);
          a.result.body = l.value("body", "");
        }
        answers_.push_back(std::move(a));
      } else {
        // Any other line is an input or a press. Lines of one frame keep their file order, which
        // is the order they are replayed in.
        events_[f].push_back(l);
      }
      lastFrame_ = std::max(lastFrame_, f);
    }
  } catch (const Json::exception& e) {
    error = fmt::format("{}: a line does not read as a replay line ({})", path, e.what());
    return false;
  }
  if (endFrame_ < 0) endFrame_ = lastFrame_;  // a run that stopped without its last line (a crash)
  return true;
}

void ReplayPlayer::Start() {
  log::SetTerminal(false);
  log::SetRecording(false);
  InstallHeadless();
  // Must come after InstallHeadless, which would otherwise put its scripted client in place of
  // this one.
  SetHttp(std::make_unique<ReplayHttp>(answers_));
  auto store = MakeMemoryStore();
  const Json profile = header_.value("profile", Json::object());
  // A profile entry with neither "string" nor "int" is skipped.
  for (auto& [key, v] : profile.items()) {
    if (v.contains("string")) store->SetString(key, v["string"].get<std::string>());
    else if (v.contains("int")) store->SetInt(key, v["int"].get<int32_t>());
  }
  SetPrefs(std::move(store));
  ApplySettings(header_.value("settings", Json::object()), MutableSettings());
  SetLanguage(header_.value("language", "en"));
  Engine& e = Engine::Get();
  // The old scene goes before the input, generator and clock are restored, so nothing its teardown
  // does to them survives.
  e.UnloadScene();
  TheRecorder().Clear();
  Input& in = TheInput();
  in.Clear();
  in.SetReplaying(true);
  const Json pointer = header_.value("pointer", Json::object());
  in.RestorePointer(pointer.value("held", false), pointer.contains("at") ? Point(pointer["at"]) : glm::vec2(0));
  if (header_.contains("screen")) SetScreenSize(Point(header_["screen"]));
  // The generator and the clock are set before the scene loads, so that whatever loading draws or
  // reads comes from the recorded state.
  Rng().SetState(RngFrom(header_.value("rng", Json::array())));
  e.RestoreTime(ClockFrom(header_.value("clock", Json::object())));
  e.LoadScene("game");
  gPlayer = this;  // from here on a scene that ends is the match ending
  // A recording that ends on its starting frame, or before it, has no frame to play.
  if (frame() >= endFrame_) finished_ = true;
}

int64_t ReplayPlayer::frame() const { return Engine::Get().time().frame; }

double ReplayPlayer::NextDelta() const {
  // The frame about to run is frame() + 1, as the count moves on inside Engine::Frame. A recorded
  // 16667 microseconds gives 0.016667 seconds.
  auto it = deltas_.find(frame() + 1);
  return it == deltas_.end() ? 0.0 : static_cast<double>(it->second) / 1e6;
}

// Runs ahead of the frame, hence the + 1, whereas PollPresses and AfterFrame see the count already
// moved on and use frame() itself. A press of phase "poll" is left to PollPresses.
void ReplayPlayer::BeforeFrame() {
  auto it = events_.find(frame() + 1);
  if (it == events_.end()) return;
  Input& in = TheInput();
  for (const Json& ev : it->second) {
    if (ev.contains("screen")) SetScreenSize(Point(ev["screen"]));
    else if (ev.contains("press") && ev.value("phase", "") == "between") Press(ev);
    else if (ev.contains("down")) in.Inject({InputEvent::Down, Point(ev["down"])});
    else if (ev.contains("up")) in.Inject({InputEvent::Up, Point(ev["up"])});
    else if (ev.contains("move")) in.Inject({InputEvent::Move, Point(ev["move"])});
    else if (Key k; ev.contains("key") && KeyFromName(ev["key"].get<std::string>(), k))
      in.Inject({InputEvent::KeyPress, {}, k});
  }
}

void ReplayPlayer::PollPresses() {
  auto it = events_.find(frame());
  if (it == events_.end()) return;
  for (const Json& ev : it->second)
    if (ev.contains("press") && ev.value("phase", "") == "poll") Press(ev);
}

void ReplayPlayer::Press(const Json& ev) {
  Scene* scene = Engine::Get().scene();
  const std::string binding = ev["press"].get<std::string>();
  int n = ev.value("n", 0);
  if (scene)
    for (Button* b : scene->All<Button>())
      if (b->binding() == binding && n-- == 0) {
        b->Click();
        return;
      }
  // No such button, or no scene, means the state has already gone another way.
  Part(frame(), "press " + binding);
}

// The frame and the path are kept separately, the first of each. If a hash differs at frame 130
// and the check at 180 names the part, parted_ stays 130 and namedAt_ becomes 180.
void ReplayPlayer::Part(int64_t f, const std::string& path) {
  if (parted_ == kNotParted) parted_ = f;
  if (partedPath_.empty()) {
    partedPath_ = path;
    namedAt_ = f;
  }
}

void ReplayPlayer::TakeFinal() {
  // The first capture stands, so a later call cannot overwrite a state taken just before a reload.
  if (haveFinal_) return;
  haveFinal_ = true;
  final_ = FinalState();
}

void ReplayPlayer::SceneEnding(const std::string&) {
  if (finished_ || haveFinal_) return;
  // When the recording ended by a reload, the final state has to be read here, before the old
  // scene is gone. AfterFrame then marks the run finished.
  if (frame() == endFrame_ && endBy_ == "reload") {
    TakeFinal();
  } else {
    // The match ended on a frame the recording did not.
    Part(frame(), "scene");
    finished_ = true;
  }
}

void ReplayPlayer::AfterFrame() {
  if (finished_) return;
  const int64_t f = frame();
  const auto check = checks_.find(f);
  // A frame hash shows that something differs but not what, so only the frame is noted. A frame
  // without a recorded hash passes.
  if (auto it = frameHashes_.find(f); it != frameHashes_.end() && it->second != Hex(FrameHash(), kFrameHashDigits))
    if (parted_ == kNotParted) parted_ = f;
  // MatchParts reads the store, so it runs only on frames with a recorded check. Parts which that
  // check does not list are ignored, and the first that differs gives the name.
  if (check != checks_.end())
    for (auto& [path, value] : MatchParts(true))
      if (const std::string key = CheckKey(path); check->second.contains(key) && check->second[key] != Hex(value, 8)) {
        Part(f, path);
        break;
      }
  // Once parted, run on to the next part check so the verdict can name what parted.
  if (parted_ != kNotParted && (!partedPath_.empty() || f >= parted_ + 2 * kBlockFrames)) finished_ = true;
  if (f >= endFrame_) {
    // For a reload the state should already have been taken in SceneEnding.
    if (endBy_ != "reload") TakeFinal();
    finished_ = true;
  }
}

int ReplayPlayer::Report(std::ostream& out) {
  // Cleared first, so that unloading the scene afterwards is not taken for the match ending.
  gPlayer = nullptr;
  TheInput().SetReplaying(false);
  if (parted_ != kNotParted) {
    out << fmt::format("replay: the state parted at frame {}: {}\n", parted_,
                       partedPath_.empty() ? std::string("no part check after it named what differs")
                       : namedAt_ == parted_ ? partedPath_ + " differs"
                                             : fmt::format("{} differs at frame {}", partedPath_, namedAt_));
    return 1;
  }
  // Without an end line there is nothing to compare, so the result is 1 even though the frames
  // matched.
  if (end_.is_null()) {
    out << fmt::format("replay: {} ends at frame {} without a final state (the recorded run stopped there); the "
                       "frames up to it matched\n",
                       path_, lastFrame_);
    return 1;
  }
  // Reached when the recording ended by a reload that did not happen in the replay.
  if (!haveFinal_) TakeFinal();
  const std::string hash = Hex(Hash(final_.dump()));
  // The hash decides; the path is searched for only to name the difference, and "(hash)" stands in
  // when none is found.
  if (hash != endHash_) {
    const std::string at = FirstDifference(end_, final_);
    out << fmt::format("replay: the state parted at frame {}: end.{} differs (recorded hash {}, replayed {})\n",
                       endFrame_, at.empty() ? "(hash)" : at, endHash_, hash);
    return 1;
  }
  const Json& life = final_["life"];
  out << fmt::format("replay: reached the recorded final state at frame {} (hash {}): winner {}, life {} and {}\n",
                     endFrame_, hash, final_["winner"].is_null() ? "none" : final_["winner"].get<std::string>(),
                     life[0].dump(), life[1].dump());
  return 0;
}

// Returns 2 when the file cannot be loaded, which keeps that apart from Report's 0 and 1.
int PlayHeadless(const std::string& path, std::ostream& out) {
  ReplayPlayer p;
  std::string error;
  if (!p.Load(path, error)) {
    out << "replay: " << error << "\n";
    return 2;
  }
  p.Start();
  Engine& e = Engine::Get();
  while (!p.done()) {
    p.BeforeFrame();
    e.Frame(p.NextDelta());
    p.AfterFrame();
  }
  const int code = p.Report(out);
  e.UnloadScene();
  return code;
}

}  // namespace vt::replay
