/*
 * Holds the process-wide vibrator and the recording one, which notes lengths and frames.
 */
#include "platform/services/vibrator.h"

#include <cassert>

#include "platform/engine/recorder.h"
#include "platform/engine/service_slot.h"

namespace vt {

void RecordingVibrator::Vibrate(int64_t ms) { TheRecorder().vibrations.push_back({CurrentFrame(), ms}); }

void RecordingVibrator::Vibrate(const std::vector<int64_t>& pattern, int) {
  int64_t on = 0;
  // Odd entries are the vibrations: {0, 50, 100, 70} records 50 + 70 = 120. Fewer than two entries
  // record 0.
  for (size_t i = 1; i < pattern.size(); i += 2) on += pattern[i];
  TheRecorder().vibrations.push_back({CurrentFrame(), on});
}

VibratorDevice& VibratorHw() { return *ServiceSlot<VibratorDevice, RecordingVibrator>(); }

void SetVibratorHw(std::unique_ptr<VibratorDevice> device) { InstallService<VibratorDevice, RecordingVibrator>(std::move(device)); }

}  // namespace vt
