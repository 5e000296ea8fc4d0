#pragma once
// Developer captures: the frame as displayed, written at the end of the current frame
// into the state folder under a relative file name. Built only with VT_DEV_TOOLS.
#include <string>

namespace vt {

class Component;

// Recorded in TheRecorder().captures at once; the file is written by a timed sequence of
// `owner` after this frame is rendered. A failed write is a "capture: ..." log line.
void CaptureScreenToFile(Component& owner, const std::string& fileName);
// The state folder joined with `fileName` (the working folder when there is none).
std::string CapturePath(const std::string& fileName);

}  // namespace vt
