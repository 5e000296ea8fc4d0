#pragma once
// The game's vibration service: a process-wide switch in front of the device vibrator.
// Timed vibrations pass only while `active`; Cancel always reaches the device. The switch
// follows the stored option through SoundManager::SetGlobalVibration.
#include <cstdint>
#include <vector>

namespace vt {

class VibratorDevice;

class Vibrator {
 public:
  Vibrator() = delete;

  // True after the first use; the dump's "vibratorActive".
  static bool active;

  static void Vibrate(int64_t milliseconds);
  static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
  static void Cancel();
  static bool HasVibrator();
  static void SetActive(bool _value);

 private:
  static bool isAndroid();
  // Finds the device on first use; a platform without one leaves `vibrator` empty.
  static void EnsureInit();
  static VibratorDevice* vibrator();
  static bool initialised;
};

// For the scenario dump.
bool VibratorActive();

}  // namespace vt
