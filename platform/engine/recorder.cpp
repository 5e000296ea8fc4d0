/*
 * Holds the process-wide recorder, made on first use, and the current frame number.
 */
#include "platform/engine/recorder.h"

namespace vt {
namespace {
int64_t gFrame = 0;
}

Recorder& TheRecorder() {
  static Recorder r;
  return r;
}
int64_t CurrentFrame() { return gFrame; }
void SetCurrentFrame(int64_t frame) { gFrame = frame; }

}  // namespace vt
