#include "platform/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/loaded_library.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 8;     // reserved channels 0..7, one per source that uses Play
constexpr int kOneShots = 24;  // channels 8.. layer the one-shots
constexpr int kOneShotGroup = 1;
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// SDL2_mixer is loaded by the opener thread, not at exec: with the decoders Debian builds
// it with (fluidsynth and its glib, jack and pulse, modplug, opus, vorbis) it is two dozen
// libraries the game would otherwise map and relocate before its first frame.
struct MixerApi {
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_GroupAvailable) GroupAvailable = nullptr;
  decltype(&Mix_GroupChannels) GroupChannels = nullptr;
  decltype(&Mix_GroupOldest) GroupOldest = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_MasterVolume) MasterVolume = nullptr;
  decltype(&Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&Mix_Pause) Pause = nullptr;
  decltype(&Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
  decltype(&Mix_ReserveChannels) ReserveChannels = nullptr;
  decltype(&Mix_Resume) Resume = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
};
MixerApi mix;  // filled on the opener thread before the mixer opens; read after the join

bool LoadMixer(std::string& why) {
  if (mix.OpenAudioDevice) return true;
  LoadedLibrary lib(kMixerLibrary);
  MixerApi api;
  lib.Get(api.AllocateChannels, "Mix_AllocateChannels");
  lib.Get(api.CloseAudio, "Mix_CloseAudio");
  lib.Get(api.FreeChunk, "Mix_FreeChunk");
  lib.Get(api.GroupAvailable, "Mix_GroupAvailable");
  lib.Get(api.GroupChannels, "Mix_GroupChannels");
  lib.Get(api.GroupOldest, "Mix_GroupOldest");
  lib.Get(api.HaltChannel, "Mix_HaltChannel");
  lib.Get(api.LoadWAV_RW, "Mix_LoadWAV_RW");
  lib.Get(api.MasterVolume, "Mix_MasterVolume");
  lib.Get(api.OpenAudioDevice, "Mix_OpenAudioDevice");
  lib.Get(api.Pause, "Mix_Pause");
  lib.Get(api.PlayChannel, "Mix_PlayChannel");
  lib.Get(api.Playing, "Mix_Playing");
  lib.Get(api.ReserveChannels, "Mix_ReserveChannels");
  lib.Get(api.Resume, "Mix_Resume");
  lib.Get(api.Volume, "Mix_Volume");
  if (!lib.ok()) return why = lib.problem(), false;
  mix = api;
  return true;
}

int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

void Put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xff)), s.push_back(char(v >> 8)); }
void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v & 0xffff)), Put16(s, uint16_t(v >> 16)); }

// Our clips are mono at their own rate; SDL_mixer converts a WAV to the device format, so
// the clip goes through it as one rather than through a hand-written converter.
Mix_Chunk* MakeChunk(const AudioClip& clip) {
  const uint32_t bytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::string wav = "RIFF";
  Put32(wav, 36 + bytes);
  wav += "WAVEfmt ";
  Put32(wav, 16), Put16(wav, 1), Put16(wav, 1), Put32(wav, uint32_t(clip.sampleRate));
  Put32(wav, uint32_t(clip.sampleRate) * 2), Put16(wav, 2), Put16(wav, 16);
  wav += "data";
  Put32(wav, bytes);
  const size_t at = wav.size();
  wav.resize(at + bytes);
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    const auto v = static_cast<uint16_t>(clip.samples[i]);
    wav[at + 2 * i] = char(v & 0xff);
    wav[at + 2 * i + 1] = char(v >> 8);
  }
  return mix.LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
}

Mix_Chunk* ChunkOf(const AudioClip& clip) {
  if (clip.samples.empty()) return nullptr;
  if (!clip.deviceData) {
    Mix_Chunk* chunk = MakeChunk(clip);
    if (!chunk) {
      Logf("audio: cannot prepare sound '{}' for the device: {}", clip.name, SDL_GetError());
      return nullptr;
    }
    // deviceData is shared with the cached clip; mutable on purpose, filled once.
    const_cast<AudioClip&>(clip).deviceData = std::shared_ptr<void>(chunk, [](void* c) {
      mix.FreeChunk(static_cast<Mix_Chunk*>(c));
    });
  }
  return static_cast<Mix_Chunk*>(clip.deviceData.get());
}

class SdlAudio : public AudioBackend {
 public:
  void PlayOneShot(const AudioClip& clip, float volume) override {
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk || paused_) return;
    int ch = mix.GroupAvailable(kOneShotGroup);
    if (ch < 0) {
      // Every channel busy: the oldest one-shot has had its moment.
      ch = mix.GroupOldest(kOneShotGroup);
      if (ch < 0) return;
      mix.HaltChannel(ch);
    }
    // The channel is idle, so its volume can be set before it starts.
    mix.Volume(ch, MixVolume(volume));
    mix.PlayChannel(ch, chunk, 0);
  }

  int AcquireVoice() override {
    for (int i = 0; i < kVoices; ++i)
      if (!taken_[i]) {
        taken_[i] = true;
        return i;
      }
    Logf("audio: all {} looping channels are taken; a source stays silent", kVoices);
    return -1;
  }

  void ReleaseVoice(int voice) override {
    if (!Valid(voice)) return;
    mix.HaltChannel(voice);
    taken_[voice] = false;
  }

  void PlayVoice(int voice, const AudioClip& clip, float volume, bool loop) override {
    if (!Valid(voice)) return;
    mix.HaltChannel(voice);
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return;
    mix.Volume(voice, MixVolume(volume));
    mix.PlayChannel(voice, chunk, loop ? -1 : 0);
    if (paused_) mix.Pause(voice);
  }

  void SetVoiceVolume(int voice, float volume) override {
    if (Valid(voice)) mix.Volume(voice, MixVolume(volume));
  }
  void StopVoice(int voice) override {
    if (Valid(voice)) mix.HaltChannel(voice);
  }
  bool VoicePlaying(int voice) const override { return Valid(voice) && mix.Playing(voice) != 0; }
  void SetMasterVolume(float volume) override { mix.MasterVolume(MixVolume(volume)); }
  void SetPaused(bool paused) override {
    paused_ = paused;
    if (paused) mix.Pause(-1);
    else mix.Resume(-1);
  }

 private:
  static bool Valid(int voice) { return voice >= 0 && voice < kVoices; }
  bool taken_[kVoices] = {};
  bool paused_ = false;
};

// The opener thread owns the mixer until the main thread has joined it; after that,
// everything here is the main thread's.
// An SDL thread, not a std::thread: SDL frees what it keeps per thread (the error text)
// only for threads it started.
SDL_Thread* opener = nullptr;
bool openerRunning = false;
std::atomic<bool> openerDone{false};
bool mixerOpen = false;  // written by the opener, read after the join
bool deviceOpen = false;  // the mixer is the backend

void Silent(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to stderr when there is no sound card (nine of them on a
// machine without one). SDL loads libasound at run time, so the library is reached the
// same way; where it is not installed there is nothing to quiet.
void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(Silent);
  // Left loaded: SDL and ALSA's plug-ins go on using it.
}

// The terminal gets one line; the reason goes to the log file.
void PlaySilent(const char* what, const char* reason) {
  Warn("no audio device: playing silent");
  log::Quiet(fmt::format("audio: {} ({})", what, reason));
}

// Runs on the opener thread: SDL's audio subsystem and the mixer, not yet the backend.
bool OpenMixer() {
  std::string why;
  if (!LoadMixer(why)) {
    PlaySilent("cannot load the mixer", why.c_str());
    return false;
  }
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    PlaySilent("no audio subsystem", SDL_GetError());
    return false;
  }
  // allowed_changes 0: SDL converts to exactly this format, whatever the hardware wants.
  if (mix.OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    PlaySilent("cannot open the audio device", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mix.AllocateChannels(kVoices + kOneShots);
  mix.ReserveChannels(kVoices);
  mix.GroupChannels(kVoices, kVoices + kOneShots - 1, kOneShotGroup);
  log::Quiet(fmt::format("audio: the {} device is open", SDL_GetCurrentAudioDriver()));
  return true;
}

void CloseMixer() {
  if (!mixerOpen) return;
  mix.HaltChannel(-1);
  mix.CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mixerOpen = false;
}

void JoinOpener() {
  if (!openerRunning) return;
  SDL_WaitThread(opener, nullptr);
  opener = nullptr;
  openerRunning = false;
}

}  // namespace

void StartOpeningAudioDevice() {
  if (deviceOpen || mixerOpen || openerRunning) return;
  openerDone = false;
  opener = SDL_CreateThread(
      [](void*) {
        mixerOpen = OpenMixer();
        openerDone.store(true, std::memory_order_release);
        return 0;
      },
      "audio-open", nullptr);
  if (!opener) {  // no thread to spare: open it here, as before
    Logf("audio: cannot start a thread to open the device ({}); opening it now", SDL_GetError());
    mixerOpen = OpenMixer();
    return;
  }
  openerRunning = true;
}

bool AudioDeviceReady() {
  if (deviceOpen) return true;
  if (openerRunning && !openerDone.load(std::memory_order_acquire)) return false;
  JoinOpener();
  if (!mixerOpen) return false;
  // Loops that began while the game was silent go on, from their start, on the device;
  // one-shots of that moment are past.
  std::vector<AudioSource*> loops;
  if (Scene* scene = Engine::Get().scene())
    for (AudioSource* source : scene->All<AudioSource>())
      if (source->loop && source->isPlaying()) loops.push_back(source);
  SetAudioBackend(std::make_unique<SdlAudio>());
  deviceOpen = true;
  for (AudioSource* source : loops) source->Play();
  return true;
}

bool OpenAudioDevice() {
  StartOpeningAudioDevice();
  JoinOpener();
  return AudioDeviceReady();
}

void CloseAudioDevice() {
  JoinOpener();
  if (deviceOpen) {
    mix.HaltChannel(-1);
    SetAudioBackend(nullptr);
    deviceOpen = false;
  }
  CloseMixer();
}


}  // namespace vt
