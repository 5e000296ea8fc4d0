// The frame that loads the next match against the frames around it, in the game's own
// window: a duel is started, ended by the opponent's death, its tally left to run, and
// the end panel's Continue pressed; each frame (Desktop::Step, unwaited, as the game's
// loop times it) a second either side of the reload is timed. The figure is the slowest
// of those frames over their median, per round, then the medians of the rounds, beside
// the same figure for as many frames of the next start panel with no reload in them (the
// floor: what the machine's load alone makes of it). The same again for the CPU time of
// the process in each frame (with LP_NUM_THREADS=1 the software renderer rasterises on
// the calling thread, so that is the frame's work whatever the load).
//   bench_reload [--size 540x960] [--rounds 5] [--detail [--passes]]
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
#include "bench/common/buttons.h"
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
using bench::Pressable;

struct Timed {
  double ms = 0, cpuMs = 0;
  bool loaded = false;  // a scene load took effect in this frame
  int drawCalls = 0, meshes = 0;
  std::vector<double> passMs;  // with --passes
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
            st.meshes, std::vector<double>(st.passMs, st.passMs + GlRenderer::kPassCount)};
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

// The slowest of some frames, where it was, and their median.
struct Spread {
  double worst = 0, median = 0;
  int worstAt = 0;  // frames from `origin`
  double ratio() const { return worst / median; }
};
Spread SpreadOf(const std::vector<Timed>& frames, size_t from, size_t to, size_t origin, double Timed::*field) {
  Spread s;
  std::vector<double> v;
  for (size_t i = from; i <= to; ++i) {
    v.push_back(frames[i].*field);
    if (frames[i].*field > s.worst) s.worst = frames[i].*field, s.worstAt = static_cast<int>(i) - static_cast<int>(origin);
  }
  s.median = Median(v);
  return s;
}

// A second either side of the reload, and as a floor the same span of the next start
// panel's frames with no reload in it (what the machine's load alone makes of the figure).
struct Round {
  double reloadMs = 0, reloadCpu = 0;
  Spread wall, cpu, calmWall, calmCpu;
};

// From the start panel: Play, the duel until the player may fire, the opponent's death,
// the tally, Continue, and a second of the next start panel.
bool PlayRound(Frames& f, Round& out, bool detail, bool passes) {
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
  for (int i = 0; i < 60 + 121; ++i) frames.push_back(f.Step());
  out.reloadMs = frames[at].ms;
  out.reloadCpu = frames[at].cpuMs;
  out.wall = SpreadOf(frames, at - 60, at + 60, at, &Timed::ms);
  out.cpu = SpreadOf(frames, at - 60, at + 60, at, &Timed::cpuMs);
  out.calmWall = SpreadOf(frames, at + 61, at + 181, at, &Timed::ms);
  out.calmCpu = SpreadOf(frames, at + 61, at + 181, at, &Timed::cpuMs);
  if (detail)
    for (size_t i = at - 60; i <= at + 60; ++i) {
      fmt::print("  frame {:+d}: {:.1f} ms (cpu {:.1f}), {} draw calls, {} meshes", static_cast<int>(i) - static_cast<int>(at),
                 frames[i].ms, frames[i].cpuMs, frames[i].drawCalls, frames[i].meshes);
      if (passes)
        for (int p = 0; p < GlRenderer::kPassCount; ++p)
          fmt::print("{} {} {:.2f}", p ? "," : ";", GlRenderer::PassName(p), frames[i].passMs[p]);
      fmt::print("\n");
    }
  return true;
}

int Run(int argc, char** argv) {
  std::string size = "540x960";
  int rounds = 5;
  bool detail = false, passes = false;
  CLI::App app{"The frame that loads the next match against the frames a second either side"};
  app.add_option("--size", size, "window size in points, WxH");
  app.add_option("--rounds", rounds, "matches, each ended by Continue")->check(CLI::Range(1, 100));
  app.add_flag("--detail", detail, "print the frames a second either side of each reload, with the renderer's counts");
  app.add_flag("--passes", passes,
               "with --detail: each frame's passes, with a finish at each boundary (every frame is slower)");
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
  desktop.renderer()->SetProfiling(passes);
  Engine::Get().LoadScene("game");
  std::vector<double> reloads, worsts, medians, ratios, calm, cpuReloads, cpuWorsts, cpuMedians, cpuRatios, cpuCalm;
  for (int r = 0; r < rounds; ++r) {
    Round got;
    if (!PlayRound(frames, got, detail, passes)) {
      fmt::print(stderr, "bench_reload: round {} did not reach the reload\n", r + 1);
      return 1;
    }
    fmt::print("round {}: the reload's frame {:.1f} ms; a second either side: slowest {:.1f} ms (frame {:+d}), median "
               "{:.1f} ms: {:.2f}x (no reload: {:.2f}x); cpu: reload {:.1f} ms, slowest {:.1f} ms (frame {:+d}), median "
               "{:.1f} ms: {:.2f}x (no reload: {:.2f}x)\n",
               r + 1, got.reloadMs, got.wall.worst, got.wall.worstAt, got.wall.median, got.wall.ratio(),
               got.calmWall.ratio(), got.reloadCpu, got.cpu.worst, got.cpu.worstAt, got.cpu.median, got.cpu.ratio(),
               got.calmCpu.ratio());
    std::fflush(stdout);
    reloads.push_back(got.reloadMs), worsts.push_back(got.wall.worst), medians.push_back(got.wall.median);
    ratios.push_back(got.wall.ratio()), calm.push_back(got.calmWall.ratio());
    cpuReloads.push_back(got.reloadCpu), cpuWorsts.push_back(got.cpu.worst), cpuMedians.push_back(got.cpu.median);
    cpuRatios.push_back(got.cpu.ratio()), cpuCalm.push_back(got.calmCpu.ratio());
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  fmt::print("reload after a match at {}, median of {} rounds (LP_NUM_THREADS={}): the reload's frame {:.1f} ms, "
             "slowest a second either side {:.1f} ms, median there {:.1f} ms; slowest / median {:.2f}x (the same "
             "span without a reload: {:.2f}x)\n",
             size, rounds, threads ? threads : "unset", Median(reloads), Median(worsts), Median(medians), Median(ratios),
             Median(calm));
  fmt::print("  cpu: the reload's frame {:.1f} ms, slowest a second either side {:.1f} ms, median there {:.1f} ms; "
             "slowest / median {:.2f}x (without a reload: {:.2f}x)\n",
             Median(cpuReloads), Median(cpuWorsts), Median(cpuMedians), Median(cpuRatios), Median(cpuCalm));
  Engine::Get().UnloadScene();
  desktop.Close();
  return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) { return vt::Run(argc, argv); }
