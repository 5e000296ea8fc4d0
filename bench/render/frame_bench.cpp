// The game's windowed duel frame against its floor, in one process: the real game scene
// in the game's own window (Desktop::Step: events, engine frame, render, swap), and a
// bare SDL + OpenGL program's frame of the same triangles in a window of its own (see
// floor_scene.h): the bare floor and the fair one (a textured lit material and a shadow map
// with one filtered tap). Rounds alternate the three, so load from other processes falls
// on all alike; each round's median frame, then the medians of the rounds and their
// ratios, the wall time and, next to it, the CPU time (run with LP_NUM_THREADS=1 for the
// work of the frame on one GL thread).
//   bench_frame [--size 540x960] [--rounds 5] [--frames 60] [--quality auto] [--render-scale 0]
//               [--split] [--passes] [--shots DIR] [--save-triangles FILE] [--first]
// Runs past about 500 game frames have crashed inside Mesa's llvmpipe (a draw of the
// shadow pass, with the floor's second context in the process; the game alone has not),
// so rounds x frames stays under that.
// Needs a screen wider than two windows and taller than one by a tenth, e.g.
//   Xvfb :9 -screen 0 2300x2100x24;  DISPLAY=:9 SDL_AUDIODRIVER=dummy bench_frame
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "app/scenes/scenes.h"
#include "bench/common/buttons.h"
#include "bench/common/timing.h"
#include "app/game_app.h"
#include "app/simulate.h"
#include "bench/render/floor_scene.h"
#include "core/GameManager.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "menus/PanelStart.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"
#include "platform/render/capture.h"
#include "platform/render/renderer.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using bench::CpuMs;
using bench::Median;

GameManager* Duel() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->tankYou && gm->tankEnemy ? gm : nullptr;
}

// Frames until `done`, at most `frames`.
bool StepUntil(Desktop& d, const std::function<bool()>& done, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    d.Step(1.0 / 60.0);
  }
  return done();
}

// From a fresh game scene to a running duel: Play on the start panel, the reveal and
// countdown, until the player's tank may fire.
bool StartDuel(Desktop& d) {
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.LoadScene("game");
  auto shown = [] {
    return PanelStart::instance && PanelStart::instance->started() && bench::Pressable("PanelStart.Play");
  };
  if (!StepUntil(d, shown, 600)) return false;
  bench::Pressable("PanelStart.Play")->Click();
  return StepUntil(d, [] { return Duel() && Duel()->tankYou->CanShot(); }, 1200);
}

// What the duel frame draws, as world-space triangles for the floor.
bench::FloorTriangles TrianglesOf(Scene& scene, glm::ivec2 drawable) {
  bench::FloorTriangles t;
  for (MeshRenderer* mr : scene.All<MeshRenderer>()) {
    if (!mr->mesh || !mr->material || !mr->enabled() || !mr->gameObject().activeInHierarchy()) continue;
    const glm::mat4 m = mr->gameObject().localToWorld();
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
    const Color c = mr->material->color;
    for (uint32_t i : mr->mesh->indices) {
      const Vertex& v = mr->mesh->vertices[i];
      t.positions.push_back(glm::vec3(m * glm::vec4(v.position, 1)));
      t.normals.push_back(glm::normalize(n * v.normal));
      t.colors.push_back(glm::vec4(c.r, c.g, c.b, 1) * v.color);
    }
  }
  if (Camera* cam = Camera::Main(scene)) {
    const GameObject& o = cam->gameObject();
    const glm::ivec4 vp = GlRenderer::Viewport(drawable);
    const glm::mat4 view = glm::lookAtLH(o.position(), o.position() + o.forward(), o.up());
    // The floor fills its window: the same picture, stretched to the window when it is not 9:16.
    t.viewProj = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), static_cast<float>(vp.z) / static_cast<float>(vp.w),
                                       cam->nearClip, cam->farClip) *
                 view;
    t.clear = {cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1};
  }
  return t;
}

// Parts of the duel frame where anti-aliasing and shadow edges show, as shares of the
// picture, put side by side (low left, high right) and enlarged to 3x of a 540-wide frame.
struct Crop {
  const char* name;
  float x, y, w, h;
};
constexpr Crop kCrops[] = {
    {"wall-shadow", 0.0f, 0.2f, 0.22f, 0.17f},
    {"player-tank", 0.37f, 0.54f, 0.26f, 0.14f},
    {"enemy-tank", 0.4f, 0.27f, 0.2f, 0.1f},
    {"floor-edge", 0.0f, 0.7f, 0.25f, 0.1f},
};

RgbImage SideBySide(const RgbImage& a, const RgbImage& b, const Crop& c) {
  const int x0 = static_cast<int>(c.x * a.width), y0 = static_cast<int>(c.y * a.height);
  const int w = static_cast<int>(c.w * a.width), h = static_cast<int>(c.h * a.height);
  const int k = std::max(1, 3 * 540 / a.width), gap = 6;
  RgbImage out{(2 * w + gap) * k, h * k, {}};
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 255);
  for (int side = 0; side < 2; ++side) {
    const RgbImage& src = side ? b : a;
    for (int y = 0; y < h * k; ++y)
      for (int x = 0; x < w * k; ++x) {
        const uint8_t* p = &src.rgb[(static_cast<size_t>(y0 + y / k) * src.width + x0 + x / k) * 3];
        uint8_t* q = &out.rgb[(static_cast<size_t>(y) * out.width + side * (w + gap) * k + x) * 3];
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
      }
  }
  return out;
}

// The median frame of `frames` frames, each waited for: the wall time, and the CPU time
// of the whole process (with LP_NUM_THREADS=1 the software renderer rasterises on the
// calling thread, so this is the work of the frame whatever the load).
struct FrameTimes {
  double wall = 0, cpu = 0;
};
FrameTimes TimeFrames(int frames, const std::function<void()>& frame) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = Clock::now();
    const double c0 = CpuMs();
    frame();
    glFinish();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    cpu.push_back(CpuMs() - c0);
  }
  return {Median(wall), Median(cpu)};
}

// The start as the game makes it (the boot scene, its splash, then the game scene): the
// first frames of each scene against the frames after them. A frame that compiles
// shaders or uploads textures stands out here.
int FirstFrames(Desktop& d) {
  Engine::Get().LoadScene("boot");
  std::vector<double> boot, game;
  for (int i = 0; i < 2000 && game.size() < 60; ++i) {
    const bool inGame = GameManager::instance.get() != nullptr;
    const auto t0 = Clock::now();
    d.Step(1.0 / 60.0);
    glFinish();
    (inGame ? game : boot).push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  if (boot.size() < 2 || game.size() < 30) {
    fmt::print(stderr, "bench_frame: the game scene did not come\n");
    return 1;
  }
  auto slowest = [](const std::vector<double>& v, size_t from, size_t to) {
    return *std::max_element(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
  };
  fmt::print("boot scene: first frame {:.2f} ms, second {:.2f} ms, slowest of the rest but the last (which loads "
             "the game scene) {:.2f} ms, the last {:.2f} ms, median {:.2f} ms ({} frames)\n",
             boot[0], boot[1], slowest(boot, 2, boot.size() - 1), boot.back(), Median(boot), boot.size());
  fmt::print("game scene: first frame {:.2f} ms, slowest of the next 29 {:.2f} ms, median of 60 {:.2f} ms\n", game[0],
             slowest(game, 1, 30), Median(game));
  Engine::Get().UnloadScene();
  d.Close();
  return 0;
}

int Run(int argc, char** argv) {
  std::string size = "540x960", quality = "auto", saveTo;
  std::string shots;
  int rounds = 5, frames = 60;
  bool split = false, first = false, passes = false;
  CLI::App app{"The windowed duel frame against a bare GL scene of the same triangles"};
  app.add_option("--size", size, "window size in points, WxH");
  app.add_option("--rounds", rounds, "alternating rounds")->check(CLI::Range(1, 100));
  app.add_option("--frames", frames, "frames per round")->check(CLI::Range(10, 100000));
  app.add_option("--quality", quality, "the game's quality setting")->check(CLI::IsMember({"auto", "low", "high"}));
  double renderScale = 0;
  app.add_option("--render-scale", renderScale, "the game's renderScale setting (0 automatic, else 0.5 to 1)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_flag("--first", first, "only time the first frames, from the boot scene to the game scene's");
  app.add_flag("--split", split, "also time the renderer alone and the frame without drawing");
  app.add_flag("--passes", passes, "then profile the game's passes, with a finish at each boundary (slower frames)");
  app.add_option("--shots", shots, "write the duel frame at low, high and auto quality into this folder");
  app.add_option("--save-triangles", saveTo, "write the floor's triangles for render_floor");
  CLI11_PARSE(app, argc, argv);
  int w = 0, h = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 180 || h < 320) {
    fmt::print(stderr, "bench_frame: --size {} is not WxH\n", size);
    return 2;
  }
  log::SetTerminal(false);
  MutableSettings().quality = quality;
  MutableSettings().renderScale = renderScale;
  InstallHeadlessServices();
  InstallEngineHooks();
  RegisterScenes();
  // A seasoned profile with a long life, so the duel outlasts the rounds.
  Prefs().SetInt("gamesPlayed", 5);
  Prefs().SetInt("habilityLife", GameManager::HABILITY_LEVEL_MAX);

  Desktop desktop;
  DesktopOptions options;
  options.width = w;
  options.height = h;
  std::string error;
  if (!desktop.Open(options, error)) {
    fmt::print(stderr, "bench_frame: {}\n", error);
    return 1;
  }
  SDL_GLContext gameContext = SDL_GL_GetCurrentContext();
  if (first) return FirstFrames(desktop);
  if (!StartDuel(desktop)) {
    fmt::print(stderr, "bench_frame: the duel did not start\n");
    return 1;
  }
  const glm::ivec2 drawable(static_cast<int>(ScreenSize().x), static_cast<int>(ScreenSize().y));
  bench::FloorTriangles tris = TrianglesOf(*Engine::Get().scene(), drawable);
  if (!saveTo.empty() && !bench::SaveTriangles(saveTo, tris)) fmt::print(stderr, "bench_frame: cannot write {}\n", saveTo);
  // Side by side, so neither covers the other.
  SDL_SetWindowPosition(desktop.window(), 0, 0);
  bench::FloorScene floor;
  if (!floor.Open(w, h, w + 20, tris, error)) {
    fmt::print(stderr, "bench_frame: the floor: {}\n", error);
    return 1;
  }
  SDL_GL_MakeCurrent(desktop.window(), gameContext);
  desktop.Step(1.0 / 60.0);
  const GlRenderer::Stats stats = desktop.renderer()->stats();
  fmt::print("window {}x{} (drawable {}x{}), floor drawable {}x{}, {} triangles ({} meshes, {} draw calls in the game's "
             "frame), {} quality, the scene at {:g} of the window, {}\n",
             w, h, drawable.x, drawable.y, floor.drawable().x, floor.drawable().y, tris.positions.size() / 3, stats.meshes,
             stats.drawCalls, desktop.renderer()->lowQuality() ? "low" : "high", desktop.renderer()->renderScale(),
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  if (!shots.empty()) {
    // The same frame at each quality (the scene stands still between the captures); auto
    // is low at its render scale on a software renderer.
    RgbImage pictures[3];
    const char* qualities[3] = {"low", "high", "auto"};
    for (int i = 0; i < 3; ++i) {
      GlRenderer r;
      RendererOptions ro;
      ro.quality = qualities[i];
      if (!r.Init(ro, error)) return 1;
      r.Install();
      r.Render(*Engine::Get().scene());
      pictures[i] = CaptureScreen();
      WritePng(fmt::format("{}/duel-{}-{}.png", shots, drawable.x, qualities[i]), pictures[i]);
      r.Uninstall();
    }
    desktop.renderer()->Install();
    for (const Crop& c : kCrops) {
      WritePng(fmt::format("{}/crop-{}-{}.png", shots, drawable.x, c.name), SideBySide(pictures[0], pictures[1], c));
      WritePng(fmt::format("{}/crop-{}-{}-auto.png", shots, drawable.x, c.name), SideBySide(pictures[2], pictures[1], c));
    }
  }
  std::vector<double> game, bare, fair, gameCpu, bareCpu, fairCpu;
  int restarts = 0;
  for (int r = 0; r < rounds; ++r) {
    if (!Duel() || Duel()->IsSomeoneDead()) {
      ++restarts;
      if (!StartDuel(desktop)) return 1;
    }
    SDL_GL_MakeCurrent(desktop.window(), gameContext);
    const FrameTimes g = TimeFrames(frames, [&] { desktop.Step(1.0 / 60.0); });
    floor.MakeCurrent();
    const FrameTimes b = TimeFrames(frames, [&] { floor.Frame(bench::FloorScene::Kind::Bare); });
    const FrameTimes f = TimeFrames(frames, [&] { floor.Frame(bench::FloorScene::Kind::Fair); });
    game.push_back(g.wall), bare.push_back(b.wall), fair.push_back(f.wall);
    gameCpu.push_back(g.cpu), bareCpu.push_back(b.cpu), fairCpu.push_back(f.cpu);
    fmt::print("round {}: game {:.2f} ms a frame (cpu {:.2f}), bare GL scene {:.2f} ms (cpu {:.2f}): {:.2f}x, "
               "fair floor {:.2f} ms (cpu {:.2f}): {:.2f}x\n",
               r + 1, g.wall, g.cpu, b.wall, b.cpu, g.wall / b.wall, f.wall, f.cpu, g.wall / f.wall);
    if (split) {
      // Where the game's frame goes: the renderer alone, and the frame without drawing.
      SDL_GL_MakeCurrent(desktop.window(), gameContext);
      const double render = TimeFrames(frames, [&] { desktop.renderer()->Render(*Engine::Get().scene()); }).wall;
      auto draw = Engine::Get().render;
      Engine::Get().render = nullptr;
      const double undrawn = TimeFrames(frames, [&] { desktop.Step(1.0 / 60.0); }).wall;
      Engine::Get().render = draw;
      fmt::print("  split: the renderer alone {:.2f} ms, the frame without drawing {:.2f} ms\n", render, undrawn);
    }
  }
  SDL_GL_MakeCurrent(desktop.window(), gameContext);
  const double gm = Median(game), bm = Median(bare), fm = Median(fair);
  const double gc = Median(gameCpu), bc = Median(bareCpu), fc = Median(fairCpu);
  const char* threads = std::getenv("LP_NUM_THREADS");
  fmt::print("median of {} rounds ({} frames each, {} duel restarts, LP_NUM_THREADS={}) at {}x{}:\n", rounds, frames,
             restarts, threads ? threads : "unset", w, h);
  fmt::print("  game against the bare GL scene (same triangles, one draw, no shadow, texture or UI): game {:.2f} ms a "
             "frame, bare {:.2f} ms: {:.2f}x\n",
             gm, bm, gm / bm);
  fmt::print("  game against the fair floor (same triangles, one textured lit material, one shadow map with one "
             "hardware-filtered tap, no UI): game {:.2f} ms a frame, fair {:.2f} ms: {:.2f}x\n",
             gm, fm, gm / fm);
  fmt::print("  CPU work of the frame against the fair floor's: game {:.2f} ms, fair {:.2f} ms (bare {:.2f}): {:.2f}x\n",
             gc, fc, bc, gc / fc);
  if (passes) {
    // A finish at each pass boundary: the sum is more than a frame without them.
    SDL_GL_MakeCurrent(desktop.window(), gameContext);
    GlRenderer& r = *desktop.renderer();
    r.SetProfiling(true);
    std::vector<double> each[GlRenderer::kPassCount];
    int stillDraws = 0, moving = 0;
    for (int i = 0; i < frames; ++i) {
      desktop.Step(1.0 / 60.0);
      for (int p = 0; p < GlRenderer::kPassCount; ++p) each[p].push_back(r.stats().passMs[p]);
      stillDraws += r.stats().stillShadowDraws;
      moving = std::max(moving, r.stats().movingCasters);
    }
    r.SetProfiling(false);
    double sum = 0;
    for (auto& e : each) sum += Median(e);
    fmt::print("  passes of the game's frame (medians of {} profiled frames, {:.2f} ms in all):", frames, sum);
    for (int p = 0; p < GlRenderer::kPassCount; ++p)
      fmt::print("{} {} {:.2f} ms ({:.0f} %)", p ? ";" : "", GlRenderer::PassName(p), Median(each[p]),
                 100 * Median(each[p]) / std::max(sum, 1e-9));
    fmt::print("\n  the still casters' shadow map drawn again in {} of {} frames; at most {} casters drawn each frame\n",
               stillDraws, frames, moving);
  }
  floor.Close();
  SDL_GL_MakeCurrent(desktop.window(), gameContext);
  Engine::Get().UnloadScene();
  desktop.Close();
  return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) { return vt::Run(argc, argv); }
