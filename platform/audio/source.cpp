/*
 * Plays a source's clip on a voice borrowed from the current audio backend. Play acquires the
 * voice on first use and the source keeps it until Release. The generation stored beside it tells
 * whether the backend that gave it is still installed, so a stale voice number is never used on a
 * newer backend.
 */
#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/audio/backend.h"

namespace vt {
namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

AudioSource::~AudioSource() { Release(); }

void AudioSource::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  // The product is clamped, so volume 0.8 with scale 2 plays at 1.
  Audio().PlayOneShot(*oneShot, Clamp01(volume * volumeScale));
}

void AudioSource::Play() {
  if (!clip) return;
  if (voice_ >= 0 && generation_ != AudioBackendGeneration()) voice_ = -1;  // the device changed under us
  if (voice_ < 0) {
    voice_ = Audio().AcquireVoice();
    generation_ = AudioBackendGeneration();
  }
  if (voice_ < 0) return;  // the backend said why
  // Remembered so that OnFrame calls the backend only when the clamped volume differs.
  appliedVolume_ = Clamp01(volume);
  Audio().PlayVoice(voice_, *clip, appliedVolume_, loop);
}

void AudioSource::Stop() {
  if (voice_ < 0 || generation_ != AudioBackendGeneration()) return;
  Audio().StopVoice(voice_);
}

bool AudioSource::isPlaying() const {
  return voice_ >= 0 && generation_ == AudioBackendGeneration() && Audio().VoicePlaying(voice_);
}

void AudioSource::OnFrame() {
  // A volume set while the sound plays takes effect from the next frame.
  if (voice_ < 0 || Clamp01(volume) == appliedVolume_ || generation_ != AudioBackendGeneration()) return;
  appliedVolume_ = Clamp01(volume);
  Audio().SetVoiceVolume(voice_, appliedVolume_);
}

void AudioSource::OnDestroy() { Release(); }

void AudioSource::Release() {
  if (voice_ < 0) return;
  if (generation_ == AudioBackendGeneration()) {
    if (Audio().VoicePlaying(voice_)) Audio().StopVoice(voice_);
    Audio().ReleaseVoice(voice_);
  }
  // Cleared even for a stale voice, so the destructor's Release after OnDestroy does nothing.
  voice_ = -1;
}

void AudioSource::Describe(Fields& f) {
  f("clip", clip)("volume", volume)("loop", loop);
  f.Computed("isPlaying", [this] { return Json(isPlaying()); });
  f.Op("Play", [this] { Play(); });
  f.Op("Stop", [this] { Stop(); });
}

}  // namespace vt
