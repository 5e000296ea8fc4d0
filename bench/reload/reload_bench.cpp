// The frame that loads the next match against the frames around it, in the game's own
// window: a duel is started, ended by the opponent's death, its tally left to run, and
// the end panel's Continue pressed; each frame (Desktop::Step, unwaited, as the game's
// loop times it) a second either side of the reload is timed. The figure is the slowest
// of those frames over their median, per round, then the medians of the rounds; the same
// for the CPU time of the process in each frame (with LP_NUM_THREADS=1 the software
// renderer rasterises on the calling thread, so that is the frame's work whatever the load).
//   bench_reload [--size 540x960] [--rounds 5] [--detail]
// Run on a display, e.g.
//   Xvfb :9 -screen 0 1280x2000x24;  DISPLAY=:9 SDL_AUDIODRIVER=dummy bench_reload
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "bench/common/timing.h"
#include "core/GameManager.h"
#include "duel/Tank.h"
#include "menus/PanelStart.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using bench::CpuMs;
using bench::Median;

// The button with this binding that a player could press now, or null.
Button* Pressable(const std::string& binding) {
  Scene* s = Engine::Get().scene();
  if (!s) return nullptr;
  for (Button* b : s->All<Button>())
    if (b->binding() == binding && b->gameObject().activeInHierarchy() && b->enabled()) return b;
  return nullptr;
}

struct Timed {
  double ms = 0, cpuMs = 0;
  bool loaded = false;  // a scene load took effect in this frame
  int drawCalls = 0, meshes = 0;
};

class Frames {
 public:
  explicit Frames(Desktop& d) : d_(d) {
    Engine::Get().onSceneLoaded.push_back([this](const std::string&) { loaded_ = true; });
  }
  // One frame, timed as Desktop::Run times it.
  Timed Step() {
    loaded_ = false;
    const auto t0 = Clock::now();
    const double c0 = CpuMs();
    d_.Step(1.0 / 60.0);
    const GlRenderer::Stats& st = d_.renderer()->stats();
    return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), CpuMs() - c0, loaded_, st.drawCalls,
            st.meshes};
  }
  bool Until(const std::function<bool()>& done, int frames, std::vector<Timed>* kept = nullptr) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      const Timed t = Step();
      if (kept) kept->push_back(t);
    }
    return done();
  }

 private:
  Desktop& d_;
  bool loaded_ = false;
};

// Of the frames a second either side of the reload: wall and CPU time.
struct Round {
  double reloadMs = 0, worstMs = 0, medianMs = 0;
  int worstAt = 0;  // frames from the reload
  double reloadCpu = 0, worstCpu = 0, medianCpu = 0;
  int worstCpuAt = 0;
};

// From the start panel: Play, the duel until the player may fire, the opponent's death,
// the tally, Continue, and a second of the next start panel.
bool PlayRound(Frames& f, Round& out, bool detail) {
  auto fail = [](const char* what) {
    fmt::print(stderr, "bench_reload: {}\n", what);
    return false;
  };
  auto play = [] { return PanelStart::instance && PanelStart::instance->started() && Pressable("PanelStart.Play"); };
  if (!f.Until(play, 900)) return fail("no Play on the start panel");
  Pressable("PanelStart.Play")->Click();
  auto duel = [] {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->tankYou && gm->tankYou->CanShot();
  };
  if (!f.Until(duel, 1200)) return fail("the duel did not start");
  GameManager::instance->TankDied(TypeTank::Enemy);
  if (!f.Until([] { return Pressable("PanelEnd.Continue") != nullptr; }, 1200)) return fail("no Continue on the end panel");
  // The tally's counting is part of what a player watches before pressing.
  std::vector<Timed> frames;
  f.Until([] { return false; }, 240, &frames);
  Pressable("PanelEnd.Continue")->Click();
  size_t at = 0;
  auto reloaded = [&] { return at != 0; };
  for (int i = 0; i < 120 && !reloaded(); ++i) {
    frames.push_back(f.Step());
    if (frames.back().loaded) at = frames.size() - 1;
  }
  if (!reloaded()) return fail("Continue did not reload the scene");
  for (int i = 0; i < 60; ++i) frames.push_back(f.Step());
  std::vector<double> window, windowCpu;
  for (size_t i = at - 60; i <= at + 60; ++i) {
    const int from = static_cast<int>(i) - static_cast<int>(at);
    window.push_back(frames[i].ms);
    windowCpu.push_back(frames[i].cpuMs);
    if (frames[i].ms > out.worstMs) out.worstMs = frames[i].ms, out.worstAt = from;
    if (frames[i].cpuMs > out.worstCpu) out.worstCpu = frames[i].cpuMs, out.worstCpuAt = from;
  }
  out.reloadMs = frames[at].ms;
  out.reloadCpu = frames[at].cpuMs;
  out.medianCpu = Median(windowCpu);
  if (detail)
    for (size_t i = at - 60; i <= at + 60; ++i)
      fmt::print("  frame {:+d}: {:.1f} ms (cpu {:.1f}), {} draw calls, {} meshes\n",
                 static_cast<int>(i) - static_cast<int>(at), frames[i].ms, frames[i].cpuMs, frames[i].drawCalls,
                 frames[i].meshes);
  out.medianMs = Median(window);
  return true;
}

int Run(int argc, char** argv) {
  std::string size = "540x960";
  int rounds = 5;
  bool detail = false;
  CLI::App app{"The frame that loads the next match against the frames a second either side"};
  app.add_option("--size", size, "window size in points, WxH");
  app.add_option("--rounds", rounds, "matches, each ended by Continue")->check(CLI::Range(1, 100));
  app.add_flag("--detail", detail, "print the frames a second either side of each reload, with the renderer's counts");
  CLI11_PARSE(app, argc, argv);
  int w = 0, h = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 180 || h < 320) {
    fmt::print(stderr, "bench_reload: --size {} is not WxH\n", size);
    return 2;
  }
  log::SetTerminal(false);
  InstallHeadlessServices();
  InstallEngineHooks();
  RegisterScenes();
  Prefs().SetInt("gamesPlayed", 5);  // a returning player: no first-match hints

  Desktop desktop;
  DesktopOptions options;
  options.width = w;
  options.height = h;
  std::string error;
  if (!desktop.Open(options, error)) {
    fmt::print(stderr, "bench_reload: {}\n", error);
    return 1;
  }
  Frames frames(desktop);
  Engine::Get().LoadScene("game");
  std::vector<double> ratios, reloads, worsts, medians, cpuRatios, cpuReloads, cpuWorsts, cpuMedians;
  for (int r = 0; r < rounds; ++r) {
    Round got;
    if (!PlayRound(frames, got, detail)) {
      fmt::print(stderr, "bench_reload: round {} did not reach the reload\n", r + 1);
      return 1;
    }
    fmt::print("round {}: the reload's frame {:.1f} ms; a second either side: slowest {:.1f} ms (frame {:+d}), median "
               "{:.1f} ms: {:.2f}x; cpu: reload {:.1f} ms, slowest {:.1f} ms (frame {:+d}), median {:.1f} ms: {:.2f}x\n",
               r + 1, got.reloadMs, got.worstMs, got.worstAt, got.medianMs, got.worstMs / got.medianMs, got.reloadCpu,
               got.worstCpu, got.worstCpuAt, got.medianCpu, got.worstCpu / got.medianCpu);
    std::fflush(stdout);
    ratios.push_back(got.worstMs / got.medianMs);
    reloads.push_back(got.reloadMs), worsts.push_back(got.worstMs), medians.push_back(got.medianMs);
    cpuRatios.push_back(got.worstCpu / got.medianCpu);
    cpuReloads.push_back(got.reloadCpu), cpuWorsts.push_back(got.worstCpu), cpuMedians.push_back(got.medianCpu);
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  fmt::print("reload after a match at {}, median of {} rounds (LP_NUM_THREADS={}): the reload's frame {:.1f} ms, "
             "slowest a second either side {:.1f} ms, median there {:.1f} ms; slowest / median {:.2f}x\n",
             size, rounds, threads ? threads : "unset", Median(reloads), Median(worsts), Median(medians), Median(ratios));
  fmt::print("  cpu: the reload's frame {:.1f} ms, slowest a second either side {:.1f} ms, median there {:.1f} ms; "
             "slowest / median {:.2f}x\n",
             Median(cpuReloads), Median(cpuWorsts), Median(cpuMedians), Median(cpuRatios));
  Engine::Get().UnloadScene();
  desktop.Close();
  return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) { return vt::Run(argc, argv); }
