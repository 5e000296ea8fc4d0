#include "app/game_app.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <iostream>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "app/balance/balance_report.h"
#include "app/replay/match_recorder.h"
#include "app/replay/replay_player.h"
#include "app/scenario/scenario_runner.h"
#include "app/simulate.h"
#include "app/scenes/scenes.h"
#include "app/scenes/splash.h"
#include "core/DrawnRules.h"
#include "core/Vibrator.h"
#include "menus/PlayerIdentity.h"
#include "platform/crash/crash.h"
#include "platform/desktop/desktop.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/engine/start_marks.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"
#include "platform/http/http.h"
#include "platform/prefs/prefs.h"
#include "platform/services/ads.h"
#include "platform/services/review.h"
#include "platform/services/share.h"

namespace vt {
namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) { gStop = true; }

// Without one SDL falls back to an off-screen window that nobody sees. A video driver
// asked for by name (a console's kmsdrm) needs neither variable.
bool HaveDisplay() {
  auto set = [](const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

}  // namespace

// Services hand over their completions on the main thread, at the start of each frame.
void InstallEngineHooks() {
  Engine& e = Engine::Get();
  e.pollers = {
      [](double t) { Http().Poll(t); },
      [](double t) { Ads().Poll(t); },
      [](double t) { Review().Poll(t); },
      [](double t) { Sharing().Poll(t); },
  };
  e.uiDispatch = [] {
    if (Scene* s = Engine::Get().scene()) DispatchUiPointer(*s, ScreenSize());
  };
  // A full checkpoint at every scene load, so a power loss loses at most the current match;
  // on the store's worker, so the reload's frame does not wait for the sync.
  e.onSceneLoaded = {[](const std::string&) { Prefs().CheckpointInBackground(); },
                     // Every panel can be used from the keyboard.
                     [](const std::string&) {
                       if (Scene* s = Engine::Get().scene()) AddKeyboardFocus(*s);
                     }};
}

namespace {

int RunScenario(const AppOptions& o) {
  const char* verbose = std::getenv("VT_LOG");
  log::SetTerminal(verbose && *verbose == '1');
  scenario::Hooks hooks;
  hooks.setSplash = [](std::optional<double> s) { SplashAnimation::SetReportOverride(s); };
  hooks.dumpExtras = [](Json& d) {
    d["listenerVolume"] = ListenerVolume();
    d["vibratorActive"] = VibratorActive();
  };
  return scenario::RunFile(o.scenario, std::cout, hooks);
}

bool StartFolders(const AppOptions& o) {
  bool ok = false;
  Folders f = ResolveFolders(o.dataDir, ok);
  SetFolders(f);
  if (ok && !LockProfile(f.state)) {
    std::cerr << "vortank: the game is already running on this profile (" << f.state << ")\n";
    return false;
  }
  const std::string logPath = f.state + "/vortank.log";
  log::OpenFile(logPath);
  Logf("Vortank {} starting; the log is {}", AppVersion(), logPath);
  Logf("assets: {}", AssetsDir());
  crash::Install(f.state, AppVersion());
  if (!ok) {
    std::cerr << "vortank: cannot make the game's folders (see the lines above); the log is " << f.state
              << "/vortank.log\n";
    return false;
  }
  Settings& s = MutableSettings();
  s = LoadSettings(f.config + "/settings.json");
  if (!o.serviceUrl.empty()) s.serviceUrl = o.serviceUrl;
  if (o.gles) s.renderer = "gles3";
  SetLanguage(ChooseLanguage(s.language));
  SetPrefs(OpenSqliteStore(f.data + "/prefs.sqlite"));
  ApplyPlayerIdentity();  // userName and userId come from the settings, before anything reads them
  return true;
}

int RunHeadless() {
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  e.LoadScene("boot");
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!gStop && !TheRecorder().quit) {
    e.Frame();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return 0;
}

}  // namespace

namespace {

int RunReport(const AppOptions& o) {
  log::SetTerminal(false);
  if (!o.dataDir.empty() || !o.serviceUrl.empty()) {
    std::cerr << "vortank: --report plays every career on a memory profile of its own; drop --data-dir and --service\n";
    return 1;
  }
  balance::ReportOptions r;
  r.dir = o.report;
  r.matches = o.simulate;
  r.careers = o.careers;
  r.bots = o.bots;
  if (r.bots.empty() && o.tapEvery > 0) r.bots.push_back(fmt::format("tap:{}", o.tapEvery));
  r.strategies = o.strategies;
  r.baseline = o.baseline;
  r.jobs = o.jobs;
  r.seed = o.seed.value_or(1);
  r.progress = isatty(STDERR_FILENO);
  r.commandLine = o.commandLine;
  std::string error;
  if (!o.profile.empty() && !balance::ParseProfile(o.profile, r.profile, error)) {
    std::cerr << "vortank: " << error << "\n";
    return 1;
  }
  return balance::RunReport(r, std::cout);
}

}  // namespace

const char* AppVersionString() { return AppVersion(); }

int RunDesktop();  // desktop_main.cpp
int RunDesktopReplay(const std::string& path, double speed);  // desktop_main.cpp

int RunApp(const AppOptions& o) {
  InstallEngineHooks();
  RegisterScenes();
  for (const std::string& rule : o.rules)
    if (std::string error; !SetRule(rule, error)) {
      std::cerr << "vortank: " << error << "\n";
      return 1;
    }
  if (!o.scenario.empty()) return RunScenario(o);
  if (o.simulate > 0 && !o.report.empty()) return RunReport(o);
  if (!o.replay.empty()) {
    if (o.headless) return replay::PlayHeadless(o.replay, std::cout);
    if (!HaveDisplay()) {
      std::cerr << "vortank: no display for the replay; add --headless to play it back without a window\n";
      return 1;
    }
    if (const std::string problem = X11DisplayProblem(); !problem.empty()) {
      std::cerr << "vortank: " << problem << "; add --headless to play the replay back without a window\n";
      return 1;
    }
    return RunDesktopReplay(o.replay, o.speed);
  }
  if (o.simulate > 0) {
    if (!o.record.empty())
      replay::InstallRecorder({.file = o.record, .keepDir = "", .seed = o.seed.value_or(1), .services = "headless"});
    log::SetTerminal(false);
    SimulateOptions so;
    so.duels = o.simulate;
    so.seed = o.seed.value_or(1);
    so.soak = o.soak;
    so.tapEverySeconds = o.tapEvery;
    so.abilityLevel = o.abilityLevel;
    // A data folder plays on its SQLite store and a service address through the real
    // client, as the game would; otherwise a memory store and scripted answers.
    if (!o.dataDir.empty()) {
      if (!StartFolders(o)) return 1;
      so.keepStore = true;
    }
    if (!o.serviceUrl.empty()) {
      MutableSettings().serviceUrl = o.serviceUrl;
      SetHttp(MakeCurlClient());
      so.keepHttp = true;
    }
    // Each match's line is out before the next match starts, for whoever watches a run
    // that may be killed.
    std::cout << std::unitbuf;
    const int code = RunSimulate(so, std::cout);
    Prefs().Checkpoint();
    return code;
  }
  if (!o.headless && !HaveDisplay()) {
    std::cerr << "vortank: no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run without a window\n";
    return 1;
  }
  if (const std::string problem = o.headless ? "" : X11DisplayProblem(); !problem.empty()) {
    std::cerr << "vortank: " << problem << "; use --headless to run without a window\n";
    return 1;
  }
  start_marks::Mark("display");
  // The window's event loop gets SIGINT and SIGTERM from SDL as a close request, which
  // SDL sets up only where no handler is installed.
  if (o.headless) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }
  if (!StartFolders(o)) return 1;
  start_marks::Mark("folders");
  const uint64_t seed =
      o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Rng().Seed(seed);
  // Every match leaves its replay in the state folder, so a bug report carries what
  // reproduces it.
  replay::InstallRecorder({.file = o.record,
                           .keepDir = TheFolders().state + "/replays",
                           .seed = seed,
                           .services = o.headless ? "headless" : "desktop"});
  // A long session keeps nothing it does not need: the log goes to the terminal and the
  // file, and what the services record (read by tests and scenario runs) is dropped.
  log::SetRecording(false);
  Engine::Get().pollers.push_back([](double) {
    Recorder& r = TheRecorder();
    const bool quit = r.quit;
    r.Clear();
    r.quit = quit;
  });
  SetHttp(MakeCurlClient());  // the real web service; scenario runs script their answers instead
  const int code = o.headless ? RunHeadless() : RunDesktop();
  Prefs().Checkpoint();
  Engine::Get().UnloadScene();
  return code;
}

}  // namespace vt
