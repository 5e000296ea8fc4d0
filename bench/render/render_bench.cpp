// One rendered frame of a duel-like scene at 540 x 960. Run under Xvfb with Mesa's
// software renderer:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" ./render_bench
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/render/demo_scene.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/renderer.h"

namespace {

vt::Desktop* OpenDesktop() {
  static vt::Desktop* desktop = [] {
    auto* d = new vt::Desktop;
    vt::log::SetTerminal(false);
    std::string error;
    vt::DesktopOptions options;
    if (!d->Open(options, error)) {
      fprintf(stderr, "render_bench: %s\n", error.c_str());
      std::exit(1);
    }
    SDL_SetWindowSize(d->window(), 540, 960);
    vt::Engine::Get().RegisterScene("bench", vt::bench::BuildDuelLikeScene);
    vt::Engine::Get().LoadScene("bench");
    for (int i = 0; i < 10; ++i) d->Step(1.0 / 60.0);
    return d;
  }();
  return desktop;
}

// The whole frame as the game runs it: events, engine frame, render, swap.
void BM_DuelFrame(benchmark::State& state) {
  vt::Desktop* d = OpenDesktop();
  for (auto _ : state) d->Step(1.0 / 60.0);
  glFinish();
  state.counters["draws"] = d->renderer()->stats().drawCalls;
}
BENCHMARK(BM_DuelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The renderer alone, waited for with glFinish.
void BM_DuelRender(benchmark::State& state) {
  vt::Desktop* d = OpenDesktop();
  vt::Scene& scene = *vt::Engine::Get().scene();
  for (auto _ : state) {
    d->renderer()->Render(scene);
    glFinish();
  }
}
BENCHMARK(BM_DuelRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The renderer alone at each quality, to show what each costs on this driver.
void BM_DuelRenderQuality(benchmark::State& state, const char* quality) {
  OpenDesktop();
  vt::GlRenderer renderer;
  vt::RendererOptions options;
  options.quality = quality;
  std::string error;
  if (!renderer.Init(options, error)) return state.SkipWithError(error.c_str());
  vt::Scene& scene = *vt::Engine::Get().scene();
  for (auto _ : state) {
    renderer.Render(scene);
    glFinish();
  }
}
BENCHMARK_CAPTURE(BM_DuelRenderQuality, low, "low")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_DuelRenderQuality, high, "high")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
