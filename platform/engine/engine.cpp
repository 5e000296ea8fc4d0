#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"

namespace vt {

// Never destroyed: a scene still loaded at exit must not be torn down after the services
// its components use (audio, store, physics) are gone. The app unloads it before returning.
Engine& Engine::Get() {
  static Engine* engine = new Engine();
  return *engine;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { builders_[name] = std::move(builder); }

bool Engine::HasScene(const std::string& name) const { return builders_.count(name) > 0; }

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Logf("scene: no scene named \"{}\"; staying in {}", name, scene_ ? scene_->name() : std::string("no scene"));
    return;
  }
  pendingScene_ = name;
  if (!scene_) ApplySceneLoad();
}

void Engine::UnloadScene() {
  if (scene_)
    for (auto& f : onSceneEnding) f("");
  scene_.reset();
  pendingScene_.clear();
}

void Engine::ResetTime() { time_ = TimeState{.fixedFrames = time_.fixedFrames}; }

void Engine::RestoreTime(const TimeState& t) {
  time_ = t;
  SetCurrentFrame(t.frame);
}

bool Engine::ApplySceneLoad() {
  if (pendingScene_.empty()) return false;
  const std::string name = pendingScene_;
  pendingScene_.clear();
  for (auto& f : onSceneEnding) f(name);
  scene_.reset();  // every object, tween and timed sequence of the old scene ends here
  scene_ = std::make_unique<Scene>(name);
  scene_->BeginBuild();
  builders_[name](*scene_);
  scene_->EndBuild();
  for (auto& f : onSceneLoaded) f(name);
  return true;
}

void Engine::Frame(double realDelta) {
  auto mark = [this](const char* step) {
    if (trace) trace(step);
  };
  ++time_.frame;
  SetCurrentFrame(time_.frame);
  if (time_.fixedFrames) {
    time_.deltaTime = 1.0 / 60.0;
    time_.time = static_cast<double>(time_.frame) / 60.0;  // from the frame count, never summed
  } else {
    // Whole microseconds, so a replay file holds each frame time exactly as it was used.
    time_.deltaTime = paused_ ? 0.0 : std::round(std::clamp(realDelta, 0.0, 1.0 / 3.0) * 1e6) / 1e6;
    time_.time += time_.deltaTime;
  }

  mark("input");
  TheInput().Sample();
  for (auto& p : pollers) p(time_.time);
  if (uiDispatch) uiDispatch();

  if (scene_) {
    mark("start");
    scene_->RunPendingStarts();

    const int64_t due = static_cast<int64_t>(std::floor(time_.time / time_.fixedDeltaTime + 1e-6));
    while (time_.physicsSteps < due) {
      ++time_.physicsSteps;
      mark("physics");
      scene_->RunPhysicsStep(time_.fixedDeltaTime);
    }

    mark("start");
    scene_->RunPendingStarts();
    mark("frame");
    scene_->RunFrameSteps();
    mark("routines");
    scene_->routines().Step(time_.time, time_.frame);
    mark("tweens");
    scene_->tweens().Update(time_.deltaTime, time_.frame);
    mark("destroy");
    scene_->ApplyDestroys(time_.time);
  }
  // A scene loaded in this frame has run none of its first-frame steps, so drawing it would
  // show its objects as built, not as the game shows them (and cost a frame of its own on
  // top of the load): the last picture stays up until the next frame.
  loadedInFrame_ = ApplySceneLoad();
  mark("render");
  if (render && scene_ && !loadedInFrame_) render(*scene_);
  if (scene_) {
    mark("endOfFrame");
    scene_->routines().StepEndOfFrame();
  }
  for (auto& f : onFrameEnd) f();
}

}  // namespace vt
