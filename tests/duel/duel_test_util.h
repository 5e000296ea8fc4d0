#pragma once
// The real game scene, headless, for the duel's tests.
#include <gtest/gtest.h>

#include "app/scenes/scenes.h"
#include "core/GameManager.h"
#include "duel/LifeBar.h"
#include "duel/TankEnemy.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/prefs/prefs.h"
#include "platform/services/vibrator.h"

namespace vt::test {

// The scene is unloaded before the process exits: its components talk to process-wide
// services (the ads SDK) that static destruction may already have taken down.
struct UnloadSceneAtEnd : ::testing::Environment {
  void TearDown() override { Engine::Get().UnloadScene(); }
};
inline ::testing::Environment* const kUnloadSceneAtEnd =
    ::testing::AddGlobalTestEnvironment(new UnloadSceneAtEnd);

inline GameManager& StartGame(uint64_t seed = 1, const std::function<void(PrefStore&)>& prefs = {}) {
  log::SetTerminal(false);
  RegisterScenes();
  SetPrefs(MakeMemoryStore());
  if (prefs) prefs(Prefs());
  SetVibratorHw(std::make_unique<RecordingVibrator>());
  Rng().Seed(seed);
  TheRecorder().Clear();
  TheInput().Clear();
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.SetFixedFrames(true);
  e.ResetTime();
  e.LoadScene("game");
  e.Frame();
  return *GameManager::instance;
}

inline void RunFrames(int n) {
  for (int i = 0; i < n; ++i) Engine::Get().Frame();
}

inline Json FieldOf(Component& c, const char* name) {
  Fields f;
  c.Describe(f);
  const FieldInfo* info = f.FindField(name);
  return info ? info->dump() : Json();
}

inline void SetFieldOf(Component& c, const char* name, Value v) {
  Fields f;
  c.Describe(f);
  std::string err;
  const FieldInfo* info = f.FindField(name);
  if (!info || !info->set(v, err)) throw std::runtime_error(std::string("cannot set ") + name + ": " + err);
}

}  // namespace vt::test
