/*
 * Keeps the one current backend, plus the volume and pause state that outlive it, and implements
 * the headless backend as a call log with simulated voices. A swap hands the stored volume and
 * pause state to the new backend before it raises the generation.
 */
#include <algorithm>
#include <cassert>

#include "platform/audio/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/recorder.h"

namespace vt {
namespace {

struct AudioState {
  std::unique_ptr<AudioBackend> backend = std::make_unique<HeadlessAudio>();
  float listenerVolume = 1;
  bool paused = false;
  int generation = 0;
};
// Never destroyed: sources in a scene that outlives main() still reach it on the way out.
AudioState& State() {
  static auto* state = new AudioState;
  return *state;
}

}  // namespace

void HeadlessAudio::PlayOneShot(const AudioClip& clip, float volume) {
  calls.push_back({CurrentFrame(), AudioCall::Kind::OneShot, clip.name, volume, false, -1});
}

// Reuses the lowest free slot before growing the list, so it has no limit at which to return -1.
// Slots are not erased, which keeps the numbers held by other sources valid.
int HeadlessAudio::AcquireVoice() {
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].taken) {
      voices_[i] = Voice{.taken = true};
      return static_cast<int>(i);
    }
  voices_.push_back(Voice{.taken = true});
  return static_cast<int>(voices_.size() - 1);
}

void HeadlessAudio::ReleaseVoice(int voice) {
  if (voice >= 0 && voice < static_cast<int>(voices_.size())) voices_[voice] = Voice{};
}

void HeadlessAudio::PlayVoice(int voice, const AudioClip& clip, float volume, bool loop) {
  // Logged before the range check, so a call with voice -1 still shows up in `calls`.
  calls.push_back({CurrentFrame(), AudioCall::Kind::Play, clip.name, volume, loop, voice});
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
  auto& v = voices_[voice];
  v.playing = true;
  v.loop = loop;
  v.start = Engine::Get().time().time;
  v.length = clip.length;
}

void HeadlessAudio::StopVoice(int voice) {
  calls.push_back({CurrentFrame(), AudioCall::Kind::Stop, "", 0, false, voice});
  if (voice >= 0 && voice < static_cast<int>(voices_.size())) voices_[voice].playing = false;
}

// The tiny margin absorbs rounding in the game time: a 0.5 s clip counts as over even when the
// elapsed time comes out a hair below 0.5. A clip of length 0 is over at once unless it loops.
bool HeadlessAudio::VoicePlaying(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return false;
  const auto& v = voices_[voice];
  if (!v.playing) return false;
  // Game time, not the wall clock, so headless runs stay reproducible.
  return v.loop || Engine::Get().time().time - v.start < v.length - 1e-9;
}

AudioBackend& Audio() { return *State().backend; }

void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
  auto& s = State();
  s.backend = backend ? std::move(backend) : std::make_unique<HeadlessAudio>();
  s.backend->SetMasterVolume(s.listenerVolume);
  s.backend->SetPaused(s.paused);
  ++s.generation;
}

HeadlessAudio* HeadlessAudioBackend() { return dynamic_cast<HeadlessAudio*>(State().backend.get()); }

int AudioBackendGeneration() { return State().generation; }

void SetListenerVolume(float volume) {
  auto& s = State();
  // Clamped before it is stored, so 1.5 becomes 1 for ListenerVolume() and for the next backend as
  // well.
  s.listenerVolume = std::clamp(volume, 0.0f, 1.0f);
  s.backend->SetMasterVolume(s.listenerVolume);
}

float ListenerVolume() { return State().listenerVolume; }

void SetAudioPaused(bool paused) {
  State().paused = paused;
  State().backend->SetPaused(paused);
}

}  // namespace vt
