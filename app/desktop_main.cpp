#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/replay/replay_format.h"
#include "app/replay/replay_player.h"
#include "app/scenario/scenario_parser.h"
#include "app/scenario/scenario_runner.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_audio.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/start_marks.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"
#include "platform/render/capture.h"
#include "platform/services/ads.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"
#include "platform/services/review.h"
#include "platform/services/share.h"

namespace vt {
namespace {

// Developer aid for looking at the game on machines without a screen:
// VT_SCREENSHOTS="2.5:/tmp/a.png,8:/tmp/b.png" writes the displayed frame at those game
// times, and VT_QUIT_AT=9 ends the run.
// VT_PRESS="2:PanelStart.Play,5:CanvasController.ShowShop" clicks, at those game times, the
// active button bound to that Class.Operation (any button with that binding when none is
// active; a log line when there is none at all); "Tap" instead of a binding taps the middle of
// the screen's lower half, where the duel takes its shots.
// VT_SET="3:GameManager.tankYou.tankMovement.boundsMin=4.1 -6.1" gives a field a value at that
// game time, as a scenario file's `set` does (here: the player's tank held to the east wall).
// VT_WINDOW=1080x1920 opens the window at that size instead of the remembered one.
// VT_FIRST_FRAME_FD=N writes, once the window is shown with its first frame, the moments of
// the start and the time spent compiling and rasterising ("mark NAME NS", "spent WHAT NS"),
// the CPU time of all its threads so far ("cpu NS") and then "shown NS", on the monotonic
// clock, to file descriptor N and closes it (for bench/start).
// VT_FRAME_TIMES=path writes a line per frame: its number, the game time, the milliseconds
// it took, "loaded <scene>" on a frame in which a scene load took effect, and then the
// milliseconds of each step of Engine::Frame that took any ("render=4.1 swap=2.0"; "load"
// is the scene load, old scene's end to new scene's hooks).
struct Shot {
  double at;
  std::string path;  // for presses, the binding
};

std::vector<Shot> ParseShots(const char* spec, const char* var) {
  std::vector<Shot> out;
  if (!spec) return out;
  std::stringstream ss(spec);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto colon = item.find(':');
    if (colon == std::string::npos) continue;
    try {
      out.push_back({std::stod(item.substr(0, colon)), item.substr(colon + 1)});
    } catch (...) {
      Logf("screenshots: cannot read \"{}\" in {}", item, var);
    }
  }
  return out;
}

void PressBinding(std::string binding) {
  const bool onlyShown = !binding.empty() && binding.back() == '?';
  if (onlyShown) binding.pop_back();
  if (binding == "Tap") {
    const glm::vec2 at{ScreenSize().x * 0.5f, ScreenSize().y * 0.8f};
    TheInput().QueuePointerDown(at);
    TheInput().QueuePointerUp(at);
    return;
  }
  Scene* scene = Engine::Get().scene();
  Button* found = nullptr;
  if (scene) {
    for (Button* b : scene->All<Button>()) {
      if (b->binding() != binding) continue;
      if (b->gameObject().activeInHierarchy()) {
        found = b;
        break;
      }
      if (!found) found = b;
    }
  }
  if (!found) {
    Logf("presses: no button is bound to {}", binding);
    return;
  }
  if (onlyShown && !found->gameObject().activeInHierarchy()) return;
  Logf("presses: {}", binding);
  found->Click();
}

// Runs `act` on each item of the variable's list once game time reaches it.
void InstallTimed(const char* var, std::function<void(const std::string&)> act) {
  auto items = std::make_shared<std::vector<Shot>>(ParseShots(std::getenv(var), var));
  if (items->empty()) return;
  Engine::Get().pollers.push_back([items, act](double now) {
    for (auto it = items->begin(); it != items->end();) {
      if (now + 1e-9 < it->at) {
        ++it;
        continue;
      }
      const std::string item = it->path;
      it = items->erase(it);
      act(item);
    }
  });
}

void SetField(const std::string& item) {
  const auto eq = item.find('=');
  if (eq == std::string::npos || !Engine::Get().scene()) {
    Logf("sets: cannot apply \"{}\"", item);
    return;
  }
  const std::string path = item.substr(0, eq), word = item.substr(eq + 1);
  // A value with spaces is one quoted word, as a vector is written in a scenario file.
  const Value v = scenario::ToValue({word, word.find(' ') != std::string::npos});
  std::string error;
  if (scenario::SetPath(path, v, error)) Logf("sets: {}", item);
  else Logf("sets: {}", error);
}

void MarkFirstFrame(Desktop& desktop) {
  const char* fdText = std::getenv("VT_FIRST_FRAME_FD");
  if (!fdText) return;
  const int fd = std::atoi(fdText);
  desktop.onShown = [fd] {
    const int64_t now = start_marks::NowNs();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const std::string line = start_marks::Report() + "cpu " + std::to_string(int64_t{cpu.tv_sec} * 1000000000 + cpu.tv_nsec) +
                             "\nshown " + std::to_string(now) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      Logf("desktop: cannot write the first-frame mark to descriptor {}", fd);
    close(fd);
  };
}

// Written as the frames go (flushed at each scene load and every second or so), so a
// bench can watch for a reload and then end the game.
struct FrameTimes {
  std::FILE* out = nullptr;
  std::string loadedThisFrame;
  // The steps of the frame so far, in order, each with its milliseconds.
  std::vector<std::pair<std::string, double>> steps;
  const char* step = nullptr;
  int64_t stepStart = 0;
  void Begin(const char* next) {
    const int64_t now = start_marks::NowNs();
    if (step) {
      if (steps.empty() || steps.back().first != step) steps.emplace_back(step, 0.0);
      steps.back().second += static_cast<double>(now - stepStart) * 1e-6;
    }
    step = next;
    stepStart = now;
  }
  ~FrameTimes() {
    if (out) std::fclose(out);
  }
};

std::shared_ptr<FrameTimes> RecordFrameTimes(Desktop& desktop) {
  const char* path = std::getenv("VT_FRAME_TIMES");
  if (!path || !*path) return nullptr;
  auto times = std::make_shared<FrameTimes>();
  times->out = std::fopen(path, "w");
  if (!times->out) {
    Logf("desktop: cannot write the frame times to {}", path);
    return nullptr;
  }
  Engine& e = Engine::Get();
  e.trace = [times](const char* step) { times->Begin(step); };
  e.onSceneEnding.push_back([times](const std::string&) { times->Begin("load"); });
  e.onSceneLoaded.push_back([times](const std::string& name) {
    times->loadedThisFrame = name;
    times->Begin("loadedHooks");
  });
  e.onFrameEnd.push_back([times] { times->Begin("swap"); });
  desktop.onFrameTime = [times](double seconds) {
    times->Begin(nullptr);
    const TimeState& t = Engine::Get().time();
    std::fprintf(times->out, "%lld %.4f %.3f%s%s", static_cast<long long>(t.frame), t.time, seconds * 1000,
                 times->loadedThisFrame.empty() ? "" : " loaded ", times->loadedThisFrame.c_str());
    for (const auto& [name, ms] : times->steps)
      if (ms >= 0.05) std::fprintf(times->out, " %s=%.2f", name.c_str(), ms);
    std::fputc('\n', times->out);
    if (!times->loadedThisFrame.empty() || t.frame % 60 == 0) std::fflush(times->out);
    times->loadedThisFrame.clear();
    times->steps.clear();
  };
  return times;
}

void InstallScreenshots() {
  auto shots = std::make_shared<std::vector<Shot>>(ParseShots(std::getenv("VT_SCREENSHOTS"), "VT_SCREENSHOTS"));
  if (shots->empty()) return;
  auto inner = Engine::Get().render;
  Engine::Get().render = [inner, shots](Scene& s) {
    if (inner) inner(s);
    const double now = Engine::Get().time().time;
    for (auto it = shots->begin(); it != shots->end();) {
      if (now + 1e-9 < it->at) {
        ++it;
        continue;
      }
      if (WritePng(it->path, CaptureScreen())) Logf("screenshots: wrote {}", it->path);
      it = shots->erase(it);
    }
  };
}

}  // namespace

int RunDesktop() {
  Desktop desktop;
  DesktopOptions options;
  options.stateDir = TheFolders().state;
  options.gles = TheSettings().renderer == "gles3";
  options.iconPath = AssetsDir() + "/icons/vortank-128.png";
  if (const char* size = std::getenv("VT_WINDOW")) {
    int w = 0, h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w >= 180 && h >= 320) {
      options.width = w;
      options.height = h;
      options.stateDir.clear();  // the asked size, not a remembered one
    } else {
      Logf("desktop: cannot read VT_WINDOW \"{}\"", size);
    }
  }
  std::string error;
  if (!desktop.Open(options, error)) {
    std::cerr << "vortank: " << error << "\n  the log is " << TheFolders().state << "/vortank.log\n";
    return 1;
  }
  // Silent until the device is open: the first frames do not wait for it.
  StartOpeningAudioDevice();
  Engine::Get().pollers.push_back([](double) { AudioDeviceReady(); });
  SetAds(std::make_unique<DesktopAds>());
  SetSharing(std::make_unique<DesktopShare>());
  SetReview(std::make_unique<DesktopReview>());
  // Away from the window the game pauses (the desktop does that), falls silent and saves.
  desktop.onBackground = [](bool away) {
    SetAudioPaused(away);
    if (away) Prefs().CheckpointInBackground();
  };
  InstallScreenshots();
  InstallTimed("VT_PRESS", PressBinding);
  InstallTimed("VT_SET", SetField);
  MarkFirstFrame(desktop);
  const auto frameTimes = RecordFrameTimes(desktop);
  double quitAt = -1;
  if (const char* q = std::getenv("VT_QUIT_AT")) quitAt = std::atof(q);
  Engine::Get().LoadScene("boot");
  start_marks::Mark("scene");
  desktop.Run([quitAt] { return quitAt < 0 || Engine::Get().time().time < quitAt; });
  Engine::Get().UnloadScene();
  CloseAudioDevice();
  desktop.Close();
  return 0;
}

// A replay in a window: the recorded frames at `speed` times their recorded pace; Space
// pauses and resumes, Escape or closing the window stops. The window opens at the
// recorded screen size, so recorded touches land where they did.
int RunDesktopReplay(const std::string& path, double speed) {
  replay::ReplayPlayer player;
  std::string error;
  if (!player.Load(path, error)) {
    std::cout << "replay: " << error << "\n";
    return 2;
  }
  std::vector<Json> header;
  Desktop desktop;
  DesktopOptions options;
  if (replay::ReadLines(path, header, error) && !header.empty() && header[0].contains("screen")) {
    options.width = header[0]["screen"][0].get<int>();
    options.height = header[0]["screen"][1].get<int>();
  }
  options.title = "Vortank replay";
  options.gles = TheSettings().renderer == "gles3";
  if (!desktop.Open(options, error)) {
    std::cerr << "vortank: " << error << "\n";
    return 1;
  }
  StartOpeningAudioDevice();
  Engine::Get().pollers.push_back([](double) { AudioDeviceReady(); });
  player.Start();  // after Open, which switches the engine to real frame times
  InstallScreenshots();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  double due = now();
  bool paused = false, stopped = false;
  while (!player.done() && !stopped) {
    for (Key k : TheInput().TakeHeldOffKeys()) {
      if (k == Key::Space) paused = !paused;
      if (k == Key::Back) stopped = true;
    }
    if (paused) {
      // Events only, no frames: the keys that resume or stop, and the close button.
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) stopped = true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_SPACE) paused = false;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) stopped = true;
      }
      SDL_Delay(16);
      due = now();
      continue;
    }
    const double delta = player.NextDelta();
    player.BeforeFrame();
    if (!desktop.Step(delta)) break;
    player.AfterFrame();
    due += (delta > 0 ? delta : 1.0 / 60.0) / speed;
    if (const double wait = due - now(); wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
  }
  int code = 1;
  if (player.done()) {
    code = player.Report(std::cout);
  } else {
    std::cout << "replay: stopped at frame " << player.frame() << " of " << player.endFrame() << "\n";
  }
  Engine::Get().UnloadScene();
  CloseAudioDevice();
  desktop.Close();
  return code;
}

}  // namespace vt
