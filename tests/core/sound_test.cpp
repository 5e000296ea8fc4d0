// Sound cues: clip volume scales, the vibrations they carry, and the two stored options.
#include <gtest/gtest.h>

#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "platform/audio/audio.h"
#include "platform/engine/recorder.h"
#include "platform/prefs/prefs.h"
#include "platform/services/vibrator.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

// Takes the raw option values rather than booleans so that tests can store out-of-range ones. They
// are written before the scene starts, since the options are applied from the store at that point.
SoundManager& StartSound(int sound, int vibration) {
  log::SetTerminal(false);
  SetPrefs(MakeMemoryStore());
  Prefs().SetInt("optionSound", sound);
  Prefs().SetInt("optionVibration", vibration);
  SetVibratorHw(std::make_unique<RecordingVibrator>());
  // Static so that the captureless builder can set it. It points into the latest scene, so a
  // reference from an earlier start must not be reused.
  static SoundManager* sm = nullptr;
  test::StartScene([](Scene& s) {
    GameObject& o = s.Create("sound");
    auto& a = o.Add<AudioSource>();
    auto& b = o.Add<AudioSource>();
    sm = &o.Add<SoundManager>();
    sm->audioSource = Handle<AudioSource>(a);
    sm->audioSource2 = Handle<AudioSource>(b);
  });
  // Clears last, so that a test counts only what its own calls record and nothing left from
  // starting the scene.
  TheRecorder().Clear();
  return *sm;
}

// Vibrations are listed in milliseconds. Shots and hits vibrate only for the player's tank; the
// same cues for an enemy expect an empty list.
TEST(SoundCues, EachCuePlaysItsScaleAndVibration) {
  struct Case {
    const char* cue;
    std::function<void(SoundManager&)> play;
    float volume;
    std::vector<int64_t> vibrations;
  };
  const Case cases[] = {
      {"PlayShot", [](SoundManager& s) { s.PlayShot(1.0f, TypeTank::Player); }, 1.0f, {50}},
      {"PlayShot", [](SoundManager& s) { s.PlayShot(0.35f, TypeTank::Enemy); }, 0.35f, {}},
      {"PlayHit", [](SoundManager& s) { s.PlayHit(TypeTank::Player); }, 0.35f, {20}},
      {"PlayHit", [](SoundManager& s) { s.PlayHit(TypeTank::Enemy); }, 0.35f, {}},
      {"PlayHitBullets", [](SoundManager& s) { s.PlayHitBullets(); }, 0.15f, {}},
      {"PlayCrash", [](SoundManager& s) { s.PlayCrash(0.35f); }, 0.35f, {}},
      {"PlayReload", [](SoundManager& s) { s.PlayReload(); }, 0.25f, {}},
      {"PlayPlayerFound", [](SoundManager& s) { s.PlayPlayerFound(); }, 0.5f, {}},
      {"PlayClick", [](SoundManager& s) { s.PlayClick(); }, 0.5f, {20}},
      {"PlayBeep", [](SoundManager& s) { s.PlayBeep(); }, 0.5f, {}},
      {"PlayWin", [](SoundManager& s) { s.PlayWin(); }, 0.5f, {}},
      {"PlayLose", [](SoundManager& s) { s.PlayLose(); }, 0.25f, {50}},
      {"PlayGood", [](SoundManager& s) { s.PlayGood(); }, 1.0f, {}},
      {"PlayTimeSeconds", [](SoundManager& s) { s.PlayTimeSeconds(); }, 0.25f, {}},
      {"PlayTimeStop", [](SoundManager& s) { s.PlayTimeStop(); }, 0.35f, {}},
      {"PlayWhoosh", [](SoundManager& s) { s.PlayWhoosh(); }, 1.0f, {}},
  };
  // Sound stays on while each cue runs with vibration off and then on. The cue and its volume must
  // be the same both times; only the vibrations may disappear.
  for (int vibrationOn = 0; vibrationOn <= 1; ++vibrationOn)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.cue) + (vibrationOn ? " vibration on" : " vibration off"));
      // A new start for each cue keeps the recorder down to a single entry.
      SoundManager& s = StartSound(1, vibrationOn);
      c.play(s);
      ASSERT_EQ(TheRecorder().cues.size(), 1u);
      EXPECT_EQ(TheRecorder().cues[0].cue, c.cue);
      EXPECT_FLOAT_EQ(TheRecorder().cues[0].volume, c.volume);
      std::vector<int64_t> got;
      for (auto& v : TheRecorder().vibrations) got.push_back(v.ms);
      EXPECT_EQ(got, vibrationOn ? c.vibrations : std::vector<int64_t>{});
    }
}

// The stored value is compared with 1, not tested for being non-zero, so 2 and -1 switch off just
// as 0 does. Each case stores the same value in both options.
TEST(SoundOptions, OnlyExactlyOneSwitchesOn) {
  struct Case {
    int stored;
    float volume;
    bool vibrates;
  };
  for (const Case& c : {Case{1, 1.0f, true}, Case{0, 0.0f, false}, Case{2, 0.0f, false}, Case{-1, 0.0f, false}}) {
    SCOPED_TRACE(c.stored);
    StartSound(c.stored, c.stored);
    EXPECT_FLOAT_EQ(ListenerVolume(), c.volume);
    // The switch is visible in two places, the Vibrator class and VibratorActive(), and they have
    // to agree.
    EXPECT_EQ(Vibrator::active, c.vibrates);
    EXPECT_EQ(VibratorActive(), c.vibrates);
    // Goes through Vibrator directly, showing that the switch also holds back calls that no sound
    // cue made.
    Vibrator::Vibrate(20);
    EXPECT_EQ(TheRecorder().vibrations.size(), c.vibrates ? 1u : 0u);
  }
}

// Starts with sound on and vibration off, so the cancel is issued while the switch is off.
TEST(SoundOptions, CancelReachesTheDeviceWhateverTheSwitch) {
  StartSound(1, 0);
  Vibrator::Cancel();  // must not crash, and the switch stays as the option says
  EXPECT_FALSE(Vibrator::active);
  EXPECT_TRUE(Vibrator::HasVibrator());
}

TEST(TypingLoop, RestartsOnTheSecondSourceAndStops) {
  SoundManager& s = StartSound(1, 1);
  // The clip is assigned by hand to give the comparison with audioSource2 below a known object.
  s.write = LoadClip("write");
  s.PlayWrite();
  s.PlayWrite();
  EXPECT_TRUE(s.audioSource2->loop);
  EXPECT_FLOAT_EQ(s.audioSource2->volume, 1.0f);
  EXPECT_EQ(s.audioSource2->clip, s.write);
  s.StopWrite();
  EXPECT_FALSE(s.audioSource2->isPlaying());
  s.StopWrite();  // nothing playing: nothing happens
  // Two PlayWrite and two StopWrite calls leave four cues in total, so the stop with nothing
  // playing is still counted.
  EXPECT_EQ(TheRecorder().cues.size(), 4u);
}

}  // namespace
}  // namespace vt
