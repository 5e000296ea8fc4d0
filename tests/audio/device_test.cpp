#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdlib>

#include "platform/audio/backend.h"
#include "platform/audio/sdl_audio.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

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

}  // namespace
}  // namespace vt
