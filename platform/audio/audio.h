#pragma once
// Sound for scene objects: clips loaded from assets/sounds/, sources that play them, and
// the one listener volume all sound goes through.
//
// A source has two ways to play:
//  - PlayOneShot(clip, scale) layers the clip over whatever is playing, on any free
//    one-shot channel, at volume * scale. It never cuts a sound that is already playing
//    and cannot be stopped.
//  - Play() plays `clip` on the source's own reserved channel (taken on the first Play),
//    from the start, looping when `loop` is set. Stop() and destruction end it;
//    isPlaying() is about this sound only.
// Which device plays (none in headless runs) is the backend's business: see backend.h.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace vt {

struct AudioClip {
  std::string name;              // file name without folder and extension
  std::vector<int16_t> samples;  // mono; empty for a clip that failed to load
  int sampleRate = 44100;
  double length = 0;             // seconds
  // Made by the device backend on first play (a Mix_Chunk); opaque here.
  std::shared_ptr<void> deviceData;
};
using ClipRef = std::shared_ptr<AudioClip>;

// assets/sounds/<name>.wav from the assets folder (VT_ASSETS_DIR when set, else the source
// tree's assets/). Cached by name. A missing or broken file is one "audio: ..." log line
// and a silent clip of that name, cached too, so the line is not repeated.
ClipRef LoadClip(const std::string& name);
// Forgets every cached clip (for tests that point VT_ASSETS_DIR elsewhere).
void ClearClipCache();

// Parses a 16-bit PCM WAV (mono, or stereo mixed down). False and `err` set when the
// bytes are not one.
bool ParseWav(const std::string& bytes, AudioClip& out, std::string& err);

template <>
struct FieldTraits<ClipRef> {
  static Json Dump(const ClipRef& c) { return c ? Json(c->name) : Json(nullptr); }
  static bool Set(ClipRef& f, const Value& v, std::string& err);
  static Object* Target(const ClipRef&) { return nullptr; }
};

class AudioSource : public Component {
  VT_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  float volume = 1;  // base volume, 0..1; scales one-shots too
  bool loop = false;

  ~AudioSource() override;

  void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1);
  // Restarts `clip` from the start on the reserved channel. Nothing plays without a clip.
  void Play();
  void Stop();
  bool isPlaying() const;

  void Describe(Fields& f) override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void Release();
  int voice_ = -1;  // reserved channel, taken on the first Play
  int generation_ = -1;  // of the backend the voice belongs to
  float appliedVolume_ = -1;
};

// The global listener volume, 0..1 (Mix_MasterVolume on the device). Kept across device
// opens and closes, and as a plain value in headless runs.
void SetListenerVolume(float volume);
float ListenerVolume();
// Pauses every channel while the window is minimised; new one-shots are dropped. Kept
// across device opens and closes like the listener volume.
void SetAudioPaused(bool paused);

}  // namespace vt
