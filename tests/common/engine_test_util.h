#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vt::test {

// Loads a one-off scene built by `build` and runs its first frame.
inline Scene& StartScene(std::function<void(Scene&)> build, bool runFirstFrame = true) {
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.SetFixedFrames(true);
  e.ResetTime();
  e.trace = nullptr;
  e.RegisterScene("test", std::move(build));
  e.LoadScene("test");
  if (runFirstFrame) e.Frame();
  return *e.scene();
}

inline void Frames(int n) {
  for (int i = 0; i < n; ++i) Engine::Get().Frame();
}

// Records the steps of its component.
class Probe : public Component {
  VT_COMPONENT(Probe)
 public:
  std::vector<std::string>* log = nullptr;
  std::string tag = "p";
  void Note(const char* what) {
    if (log) log->push_back(tag + ":" + what);
  }
  void OnCreate() override { Note("create"); }
  void OnStart() override { Note("start"); }
  void OnFrame() override { Note("frame"); }
  void OnPhysics() override { Note("physics"); }
};

}  // namespace vt::test
