#pragma once
// The engine: time, the running scene, scene loading by name and the frame loop.
//
// One frame, in this order (Engine::Frame; a test reads it back):
//   1. input is sampled; platform services hand over their completions; UI presses
//   2. pending first-frame steps
//   3. as many physics steps of 0.02 s as the game time calls for (by an accumulator
//      kept in whole steps), each followed by its contact callbacks
//   4. pending first-frame steps again (objects switched on during physics)
//   5. frame steps
//   6. timed sequences resume
//   7. tweens and delayed calls advance
//   8. destruction and scene loads take effect
//   9. the frame is rendered, unless a scene load took effect in step 8 (the new scene
//      is first drawn next frame, after its first-frame steps; the last picture stays)
//  10. end-of-frame waits resume
// A component's first-frame step therefore always runs before its first physics step.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/scene.h"

namespace vt {

struct TimeState {
  double time = 0;        // game time in seconds
  double deltaTime = 0;   // of the current frame
  int64_t frame = -1;     // number of the current frame, from 0
  int64_t physicsSteps = 0;
  double fixedDeltaTime = 0.02;
  int targetFrameRate = 60;
  bool fixedFrames = true;  // headless: every frame is exactly 1/60 s
};

class Engine {
 public:
  static Engine& Get();

  // Scenes are built by name from registered builders.
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  // Queued to the frame's scene-load slot. With no scene running it loads at once.
  // An unknown name is a log line and changes nothing.
  void LoadScene(const std::string& name);
  Scene* scene() const { return scene_.get(); }
  void UnloadScene();

  // Runs one frame. `realDelta` is used only when frames are not fixed (windowed), capped
  // at 1/3 s so that a stalled window never makes physics or timers jump.
  void Frame(double realDelta = 0);
  // Whether a scene load took effect in the last Frame, which then did not call `render`:
  // a window keeps its last picture up.
  bool loadedInLastFrame() const { return loadedInFrame_; }

  const TimeState& time() const { return time_; }
  void SetFixedFrames(bool fixed) { time_.fixedFrames = fixed; }
  void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  void ResetTime();
  // Puts the clock where a recorded run had it, so a replay steps physics in the same
  // phase as the run it reproduces.
  void RestoreTime(const TimeState& t);

  // Hooks, set by the platform backends and the app.
  std::vector<std::function<void(double gameTime)>> pollers;  // step 1, after input
  std::function<void()> uiDispatch;                            // step 1, after the pollers
  std::function<void(Scene&)> render;                          // step 9
  std::vector<std::function<void(const std::string&)>> onSceneLoaded;
  // Before a scene load or unload takes effect, with the old scene (if any) still whole;
  // the name is the scene coming, "" for an unload.
  std::vector<std::function<void(const std::string&)>> onSceneEnding;
  // After step 10, when nothing of the frame is left to run.
  std::vector<std::function<void()>> onFrameEnd;
  // Records the frame steps, for the test that reads the frame order back.
  std::function<void(const char*)> trace;

 private:
  bool ApplySceneLoad();  // whether a load took effect
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  TimeState time_;
  bool paused_ = false;
  bool loadedInFrame_ = false;
};

}  // namespace vt
