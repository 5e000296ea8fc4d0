#pragma once
// The device's vibrator. Lengths are milliseconds. The game's on/off switch lives above
// this layer; the device vibrates whenever asked.
#include <cstdint>
#include <memory>
#include <vector>

namespace vt {

class VibratorDevice {
 public:
  virtual ~VibratorDevice() = default;
  virtual void Vibrate(int64_t ms) = 0;
  // `pattern` alternates waits and vibrations, starting with a wait; `repeat` is the index
  // to loop from, or -1 for once.
  virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
  virtual void Cancel() = 0;
  virtual bool HasVibrator() = 0;
};

// Records each Vibrate(ms) as {frame, ms} in TheRecorder().vibrations; a pattern is recorded
// as one entry holding its total vibrating time. Has a vibrator.
class RecordingVibrator : public VibratorDevice {
 public:
  void Vibrate(int64_t ms) override;
  void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
  void Cancel() override {}
  bool HasVibrator() override { return true; }
};

// The process-wide vibrator. Until SetVibratorHw is called it is a RecordingVibrator.
VibratorDevice& VibratorHw();
void SetVibratorHw(std::unique_ptr<VibratorDevice> device);

}  // namespace vt
