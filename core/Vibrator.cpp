#include "core/Vibrator.h"

#include "platform/services/vibrator.h"

namespace vt {

bool Vibrator::active = false;
bool Vibrator::initialised = false;

// The desktop has no host activity to ask; the device vibrator (a recorder, or a rumble
// pad) stands in for the system service.
void Vibrator::EnsureInit() {
  if (initialised) return;
  initialised = true;
  active = true;
}

VibratorDevice* Vibrator::vibrator() { return &VibratorHw(); }

bool Vibrator::isAndroid() { return false; }

void Vibrator::Vibrate(int64_t milliseconds) {
  EnsureInit();
  if (!active) return;
  if (VibratorDevice* v = vibrator()) v->Vibrate(milliseconds);
}

void Vibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
  EnsureInit();
  if (!active) return;
  if (VibratorDevice* v = vibrator()) v->Vibrate(pattern, repeat);
}

void Vibrator::Cancel() {
  EnsureInit();
  if (VibratorDevice* v = vibrator()) v->Cancel();
}

bool Vibrator::HasVibrator() {
  EnsureInit();
  VibratorDevice* v = vibrator();
  return v && v->HasVibrator();
}

void Vibrator::SetActive(bool _value) {
  EnsureInit();
  active = _value;
}

bool VibratorActive() {
  Vibrator::HasVibrator();  // first use initialises, as any call would
  return Vibrator::active;
}

}  // namespace vt
