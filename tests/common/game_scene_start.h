#pragma once
// The real game scene, headless, started afresh: a memory store, a seeded generator, no
// input or recordings left from the last test.
#include <gtest/gtest.h>

#include <functional>

#include "app/scenes/scenes.h"
#include "core/GameManager.h"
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

}  // namespace vt::test
