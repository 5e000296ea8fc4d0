#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/backend.h"
#include "platform/audio/sdl_audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

// The real mixer on SDL's dummy driver: no sound card needed, the same channel logic.
TEST(AudioDeviceTest, MixerPlaysLoopsAndLayersOneShots) {
  log::SetTerminal(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!OpenAudioDevice()) GTEST_SKIP() << "no dummy audio driver";
  EXPECT_EQ(HeadlessAudioBackend(), nullptr);

  SetListenerVolume(0.5f);
  EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);
  {
    Scene scene("device");
    auto& typing = scene.Create("typing").Add<AudioSource>();
    typing.clip = LoadClip("write");
    typing.loop = true;
    typing.Play();
    EXPECT_TRUE(typing.isPlaying());
    // More one-shots than channels: the oldest make room, nothing fails.
    for (int i = 0; i < 40; ++i) typing.PlayOneShot(LoadClip(i % 2 ? "click" : "hit"), 0.5f);
    EXPECT_TRUE(typing.isPlaying());
    typing.Stop();
    EXPECT_FALSE(typing.isPlaying());
    typing.Play();
    SetAudioPaused(true);
    SetAudioPaused(false);
    EXPECT_TRUE(typing.isPlaying());
  }
  EXPECT_EQ(Mix_Playing(0), 0) << "the unloaded scene's loop still plays";

  CloseAudioDevice();
  ASSERT_NE(HeadlessAudioBackend(), nullptr);
  EXPECT_FLOAT_EQ(HeadlessAudioBackend()->masterVolume, 0.5f);
  SetListenerVolume(1);
}

bool WaitForDevice() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!AudioDeviceReady()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The game starts silent while the device opens on its own thread: the typing loop begun
// in that moment goes on once the device is there, a pause asked for meanwhile holds, and
// nothing plays twice.
TEST(AudioDeviceTest, ALoopBegunWhileTheDeviceOpensPlaysOnIt) {
  log::SetTerminal(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioSource* typing = nullptr;
  AudioSource* oneShots = nullptr;
  test::StartScene([&](Scene& s) {
    typing = &s.Create("typing").Add<AudioSource>();
    typing->clip = LoadClip("write");
    typing->loop = true;
    oneShots = &s.Create("clicks").Add<AudioSource>();
    oneShots->clip = LoadClip("click");
  });
  StartOpeningAudioDevice();
  typing->Play();  // still on the silent backend, or already on the device
  oneShots->Play();  // a sound that does not loop is over by the time anyone could hear it
  SetAudioPaused(true);
  if (!WaitForDevice()) {
    CloseAudioDevice();
    GTEST_SKIP() << "no dummy audio driver";
  }
  EXPECT_EQ(HeadlessAudioBackend(), nullptr);
  EXPECT_TRUE(typing->isPlaying());
  int playing = 0;
  for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch) playing += Mix_Playing(ch) != 0;
  EXPECT_EQ(playing, 1) << "only the typing loop plays on the device";
  EXPECT_EQ(Mix_Paused(-1), playing) << "the pause asked for while it opened was lost";
  SetAudioPaused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_TRUE(AudioDeviceReady());
  Engine::Get().UnloadScene();
  CloseAudioDevice();
  EXPECT_NE(HeadlessAudioBackend(), nullptr);
}

// Quitting before the device is open waits for the open and closes it; the next start
// opens afresh.
TEST(AudioDeviceTest, ClosingWhileTheDeviceOpensLeavesItClosed) {
  log::SetTerminal(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartOpeningAudioDevice();
  CloseAudioDevice();
  EXPECT_NE(HeadlessAudioBackend(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the subsystem opened meanwhile is still up";
  EXPECT_FALSE(AudioDeviceReady()) << "a closed open came back as ready";
  if (!OpenAudioDevice()) GTEST_SKIP() << "no dummy audio driver";
  EXPECT_EQ(HeadlessAudioBackend(), nullptr);
  CloseAudioDevice();
}

}  // namespace
}  // namespace vt
