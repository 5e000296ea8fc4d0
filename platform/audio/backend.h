#pragma once
// Where audio sources send their sound. Two backends: HeadlessAudio (no device; records
// every call for tests and the scenario runner) and the SDL2_mixer device (sdl_audio.h).
// Until a device is opened the backend is a HeadlessAudio.
//
// Voices are the reserved channels of looping-capable sources: a source takes one on its
// first Play and gives it back when destroyed. One-shots go to a shared pool and layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace vt {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Volumes here are final (source volume times scale), 0..1, before the listener volume.
  virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
  virtual int AcquireVoice() = 0;  // -1 when every voice is taken
  virtual void ReleaseVoice(int voice) = 0;
  // Cuts what the voice played and starts `clip` from its beginning.
  virtual void PlayVoice(int voice, const AudioClip& clip, float volume, bool loop) = 0;
  virtual void SetVoiceVolume(int voice, float volume) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual bool VoicePlaying(int voice) const = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual void SetPaused(bool paused) = 0;
};

struct AudioCall {
  enum class Kind { OneShot, Play, Stop };
  int64_t frame = 0;
  Kind kind = Kind::OneShot;
  std::string clip;  // empty for Stop
  float volume = 0;
  bool loop = false;
  int voice = -1;  // -1 for one-shots
};

// Records each call in `calls`. A voice counts as playing until stopped or, when not
// looping, until its clip's length in game time has passed.
class HeadlessAudio : public AudioBackend {
 public:
  std::vector<AudioCall> calls;
  float masterVolume = 1;
  bool paused = false;

  void PlayOneShot(const AudioClip& clip, float volume) override;
  int AcquireVoice() override;
  void ReleaseVoice(int voice) override;
  void PlayVoice(int voice, const AudioClip& clip, float volume, bool loop) override;
  void SetVoiceVolume(int, float) override {}
  void StopVoice(int voice) override;
  bool VoicePlaying(int voice) const override;
  void SetMasterVolume(float volume) override { masterVolume = volume; }
  void SetPaused(bool on) override { paused = on; }

 private:
  struct Voice {
    bool taken = false;
    bool playing = false;
    bool loop = false;
    double start = 0;
    double length = 0;
  };
  std::vector<Voice> voices_;
};

AudioBackend& Audio();
// Installs a backend (null puts a fresh HeadlessAudio back) and applies the listener
// volume to it. Sources that hold voices of the old backend must be gone.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);
// The current backend when it is headless, else null.
HeadlessAudio* HeadlessAudioBackend();
// Moves on with every SetAudioBackend, so a source knows its voice belongs to an old one.
int AudioBackendGeneration();

}  // namespace vt
