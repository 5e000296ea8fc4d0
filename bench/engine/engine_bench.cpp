// Engine costs: a frame step of a busy scene, and building a large scene.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"
#include "platform/engine/ui.h"

namespace vt {
namespace {

// Turns its object about y by an angle scaled with the frame's time, so the speed does not depend
// on the frame rate, and shifts it a little at each physics step.
class Spinner : public Component {
  VT_COMPONENT(Spinner)
 public:
  float speed = 90;
  void OnFrame() override { gameObject().RotateSelf({0, speed * DeltaTime(), 0}); }
  void OnPhysics() override { gameObject().SetLocalPosition(gameObject().localPosition() + glm::vec3(0.001f, 0, 0)); }
};

class Waiter : public Component {
  VT_COMPONENT(Waiter)
 public:
  int ticks = 0;
  // The loop has no exit, so one routine per Waiter keeps sleeping and waking.
  Routine Loop() {
    for (;;) {
      co_await Wait(0.1);
      ++ticks;
    }
  }
  void OnStart() override { StartRoutine(Loop()); }
};

void BuildBusyScene(Scene& s) {
  GameObject& root = s.Create("root");
  for (int i = 0; i < 100; ++i) {
    GameObject& o = s.Create("o" + std::to_string(i), &root);
    o.Add<Spinner>();
    if (i < 50) o.Add<Waiter>();
  }
}

// 100 active objects, 50 running timed sequences and 50 running tweens.
void BM_FrameStep(benchmark::State& state) {
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  // Without a render hook, Frame does its stepping but draws nothing.
  e.render = nullptr;
  e.RegisterScene("busy", BuildBusyScene);
  e.UnloadScene();
  e.LoadScene("busy");
  // One frame runs untimed, to keep first-frame work out of the figures.
  e.Frame();
  Scene& s = *e.scene();
  auto objects = s.All<Spinner>();
  // Half of the 100 spinners get a tween; pingPong sends the one-second scaling back and forth
  // instead of letting it end during the timing.
  for (int i = 0; i < 50; ++i) s.tweens().Scale(objects[i]->gameObject(), glm::vec3(2), 1.0).pingPong();
  for (auto _ : state) e.Frame();
  state.counters["routines"] = static_cast<double>(s.routines().running());
  state.counters["tweens"] = static_cast<double>(s.tweens().count());
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

void BuildBigScene(Scene& s) {
  GameObject& canvas = s.Create("canvas");
  canvas.Add<Canvas>();
  for (int i = 0; i < 300; ++i) {
    // Each branch gets 100 objects: i = 0, 3, 6 become texts under the canvas, i = 1, 4, 7 mesh
    // renderers and i = 2, 5, 8 spinners.
    GameObject& o = s.Create("obj" + std::to_string(i), i % 3 == 0 ? &canvas : nullptr);
    if (i % 3 == 0) o.Add<Text>().text = "label";
    else if (i % 3 == 1) o.Add<MeshRenderer>();
    else o.Add<Spinner>();
  }
}

// Building and loading a 300-object scene.
void BM_LoadScene(benchmark::State& state) {
  Engine& e = Engine::Get();
  e.RegisterScene("big", BuildBigScene);
  for (auto _ : state) {
    // The unload is timed too, so the figure includes taking down the previous scene.
    e.UnloadScene();
    e.LoadScene("big");
    benchmark::DoNotOptimize(e.scene());
  }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
