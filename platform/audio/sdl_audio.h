#pragma once
// The SDL2_mixer device: 44.1 kHz stereo, a pool of one-shot channels that layer, and a
// reserved channel per source that plays with Play (the typing loop, ambience).
//
// Opening a device can take a tenth of a second, so the game starts it on a thread of its
// own and plays silent until then:
//   StartOpeningAudioDevice();                // after the window is up
//   each frame: AudioDeviceReady();           // main thread; installs the device when done
//   at the end: CloseAudioDevice();
namespace vt {

// Begins opening the default device on a worker thread. The backend stays headless until
// AudioDeviceReady() installs the device; no device is a log line and a silent game.
void StartOpeningAudioDevice();
// Main thread. True once the device is the backend; on the call that installs it, the
// looping sources that were playing silently start again on the device.
bool AudioDeviceReady();
// StartOpeningAudioDevice and a wait for it: false, with a log line, when there is none.
bool OpenAudioDevice();
// Waits for an open still under way, halts everything and goes back to the headless backend.
void CloseAudioDevice();

}  // namespace vt
