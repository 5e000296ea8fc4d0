#pragma once
// The SDL2_mixer device: 44.1 kHz stereo, a pool of one-shot channels that layer, and a
// reserved channel per source that plays with Play (the typing loop, ambience).
namespace vt {

// Opens the default device and makes it the audio backend. False, with a log line, when
// there is none; the headless backend then stays, so the game runs silent.
bool OpenAudioDevice();
// Halts everything and goes back to the headless backend.
void CloseAudioDevice();
// Pauses every channel while the window is minimised; new one-shots are dropped.
void SetAudioPaused(bool paused);

}  // namespace vt
