/*
 * Checks what an AudioSource asks of the audio backend. The headless backend records each request
 * as an AudioCall, so the tests drive sources in a scene and then read back the kinds, voices and
 * volumes in order. The listener volume lives outside the fixture and outlasts a change of
 * backend, so TearDown sets it back to 1 for the next test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/audio/backend.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace vt {
namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    // Passing null selects the headless backend, which the tests expect to start with no recorded
    // calls.
    SetAudioBackend(nullptr);
    audio = HeadlessAudioBackend();
    ASSERT_NE(audio, nullptr);
  }
  void TearDown() override { SetListenerVolume(1); }

  AudioSource& NewSource(const char* name = "speaker") { return scene->Create(name).Add<AudioSource>(); }
  std::vector<AudioCall::Kind> Kinds() const {
    std::vector<AudioCall::Kind> out;
    for (const auto& c : audio->calls) out.push_back(c.kind);
    return out;
  }

  std::unique_ptr<Scene> scene = std::make_unique<Scene>("audio");
  // Borrowed, not owned. Fetch it again after another SetAudioBackend call, as the volume test
  // does.
  HeadlessAudio* audio = nullptr;
  ClipRef write = LoadClip("write");
  ClipRef hit = LoadClip("hit");
  ClipRef click = LoadClip("click");
};

using K = AudioCall::Kind;

// The one-shots must add no Stop and no second Play to the record; either would mean that the loop
// had been cut.
TEST_F(AudioSourceTest, OneShotsLayerOverTheLoopAndNeverCutIt) {
  AudioSource& source = NewSource();
  source.clip = write;
  source.loop = true;
  source.volume = 0.5f;
  source.Play();
  source.PlayOneShot(hit, 0.35f);
  source.PlayOneShot(click, 0.5f);
  source.PlayOneShot(click, 0.5f);

  EXPECT_TRUE(source.isPlaying());
  ASSERT_EQ(Kinds(), (std::vector<K>{K::Play, K::OneShot, K::OneShot, K::OneShot}));
  const auto& c = audio->calls;
  EXPECT_EQ(c[0].clip, "write");
  EXPECT_TRUE(c[0].loop);
  EXPECT_FLOAT_EQ(c[0].volume, 0.5f);
  EXPECT_EQ(c[1].clip, "hit");
  EXPECT_FLOAT_EQ(c[1].volume, 0.5f * 0.35f);  // the base volume scales one-shots too
  // A one-shot is recorded without a voice number, so it doesn't take over the loop's.
  EXPECT_EQ(c[1].voice, -1);
  EXPECT_EQ(c[3].clip, "click");
}

TEST_F(AudioSourceTest, PlayRestartsOnTheSameChannelAndStopEndsIt) {
  AudioSource& typing = NewSource("typing");
  AudioSource& other = NewSource("other");
  typing.clip = write;
  typing.loop = true;
  other.clip = hit;
  typing.Play();
  typing.Play();
  other.Play();
  // Playing again restarts the sound on the voice the source already has, with no Stop recorded in
  // between. A different source gets a different voice.
  ASSERT_EQ(Kinds(), (std::vector<K>{K::Play, K::Play, K::Play}));
  EXPECT_EQ(audio->calls[0].voice, audio->calls[1].voice);
  EXPECT_NE(audio->calls[0].voice, audio->calls[2].voice);
  EXPECT_TRUE(typing.isPlaying());

  typing.Stop();
  EXPECT_FALSE(typing.isPlaying());
  EXPECT_TRUE(other.isPlaying());
  EXPECT_EQ(audio->calls.back().kind, K::Stop);
  EXPECT_EQ(audio->calls.back().voice, audio->calls[0].voice);

  typing.Play();
  EXPECT_TRUE(typing.isPlaying());
}

// A missing clip is dropped before the backend hears of it, for Play and PlayOneShot alike.
TEST_F(AudioSourceTest, PlayWithoutAClipDoesNothing) {
  AudioSource& source = NewSource();
  source.Play();
  source.PlayOneShot(nullptr, 1);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(audio->calls.empty());
}

TEST_F(AudioSourceTest, DestroyingASourceStopsItsSoundAndFreesItsChannel) {
  AudioSource& source = NewSource();
  source.clip = write;
  source.loop = true;
  source.Play();
  // Kept as a copy, since the test goes on after the source itself is gone.
  const int voice = audio->calls[0].voice;

  // `source` dangles from here on, so only the recorded calls may be read.
  scene.reset();  // the scene unloads with the loop still running
  ASSERT_EQ(Kinds(), (std::vector<K>{K::Play, K::Stop}));
  EXPECT_EQ(audio->calls[1].voice, voice);

  scene = std::make_unique<Scene>("next");
  AudioSource& next = NewSource();
  next.clip = hit;
  next.Play();
  // Getting the same number again shows that the voice was released; a leak would hand out a new
  // one.
  EXPECT_EQ(audio->calls.back().voice, voice);
}

TEST_F(AudioSourceTest, ListenerVolumeRoundTripsAndReachesEveryBackend) {
  struct Case {
    const char* name;
    float set, read;
  };
  // Values outside 0 to 1 are clamped: 1.5 reads back as 1 and -1 as 0.
  const Case cases[] = {{"off", 0, 0}, {"quarter", 0.25f, 0.25f}, {"full", 1, 1}, {"above", 1.5f, 1}, {"below", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetListenerVolume(c.set);
    EXPECT_FLOAT_EQ(ListenerVolume(), c.read);
    EXPECT_FLOAT_EQ(audio->masterVolume, c.read);
  }
  // Zero differs from the full volume of 1, so a new backend that ignored the current setting
  // would be noticed.
  SetListenerVolume(0);
  SetAudioBackend(nullptr);  // as when the device is opened or closed
  EXPECT_FLOAT_EQ(HeadlessAudioBackend()->masterVolume, 0);
  EXPECT_FLOAT_EQ(ListenerVolume(), 0);
}

TEST_F(AudioSourceTest, FieldsDumpTheClipNameAndSetByName) {
  AudioSource& source = NewSource();
  Fields f;
  source.Describe(f);
  const FieldInfo* clip = f.FindField("clip");
  ASSERT_NE(clip, nullptr);
  // A source without a clip dumps null, not an empty name.
  EXPECT_EQ(clip->dump(), Json(nullptr));
  std::string err;
  ASSERT_TRUE(clip->set(Value(std::string("write")), err)) << err;
  // Setting the field by name yields the same cached clip that LoadClip gave the fixture.
  EXPECT_EQ(source.clip, write);
  EXPECT_EQ(clip->dump(), Json("write"));
  // Assigning a clip doesn't start it.
  EXPECT_EQ(f.FindField("isPlaying")->dump(), Json(false));
}

}  // namespace
}  // namespace vt
