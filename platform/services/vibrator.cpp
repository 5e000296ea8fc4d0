#include "platform/services/vibrator.h"

#include <cassert>

#include "platform/engine/recorder.h"

namespace vt {

void RecordingVibrator::Vibrate(int64_t ms) { TheRecorder().vibrations.push_back({CurrentFrame(), ms}); }

void RecordingVibrator::Vibrate(const std::vector<int64_t>& pattern, int) {
  int64_t on = 0;
  for (size_t i = 1; i < pattern.size(); i += 2) on += pattern[i];
  TheRecorder().vibrations.push_back({CurrentFrame(), on});
}

namespace {
std::unique_ptr<VibratorDevice>& Current() {
  static std::unique_ptr<VibratorDevice> device = std::make_unique<RecordingVibrator>();
  return device;
}
}  // namespace

VibratorDevice& VibratorHw() { return *Current(); }

void SetVibratorHw(std::unique_ptr<VibratorDevice> device) {
  assert(device && "SetVibratorHw needs a device");
  Current() = std::move(device);
}

}  // namespace vt
