/*
 * Notes a capture request at once but leaves the picture to a coroutine that waits for the end of
 * the frame, so a request can be on record before its file exists.
 */
#include "services/CaptureFile.h"

#include <filesystem>

#include "platform/engine/component.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/render/capture.h"

namespace vt {

namespace {
// `path` is taken by value because the coroutine outlives the temporary string its caller passes.
Routine rutineCapture(std::string path) {
  co_await EndOfFrame();
  WritePng(path, CaptureScreen());
}
}  // namespace

std::string CapturePath(const std::string& fileName) {
  const std::string& state = TheFolders().state;
  return state.empty() ? fileName : (std::filesystem::path(state) / fileName).string();
}

void CaptureScreenToFile(Component& owner, const std::string& fileName) {
  TheRecorder().captures.push_back({CurrentFrame(), fileName});
  owner.StartRoutine(rutineCapture(CapturePath(fileName)));
}

}  // namespace vt
