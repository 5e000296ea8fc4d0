/*
 * Carries the rendered frame to the platform's share sheet through a PNG on disk: wait for the end
 * of the frame, capture, write, then share, leaving early when the capture or the write fails.
 */
#include "services/Share.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/render/capture.h"
#include "platform/services/share.h"

namespace vt {

std::string SharePicturePath() {
  namespace fs = std::filesystem;
  std::string folder = TheFolders().cache;
  if (folder.empty()) {
    // With an error_code the lookup reports failure instead of throwing, and /tmp then stands in.
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    // The process id keeps processes running at the same time from overwriting each other's
    // picture.
    folder = (tmp / ("vortank-cache-" + std::to_string(::getpid()))).string();
    fs::create_directories(folder, ec);
  }
  return (fs::path(folder) / kShareFileName).string();
}

Routine TakeScreenshotAndShare() {
  co_await EndOfFrame();
  RgbImage image = CaptureScreen();
  if (image.width <= 0 || image.height <= 0) {
    Log("share: the screen could not be captured; not sharing");
    co_return;
  }
  const std::string path = SharePicturePath();
  const bool written = WritePng(path, image);
  // Drops the pixels before sharing; as a coroutine local they would otherwise last until the
  // routine ends.
  image = RgbImage{};
  if (!written) {
    // The sheet would otherwise go out with a missing or stale picture.
    Logf("share: the picture {} could not be written; not sharing", path);
    co_return;
  }
  Sharing().Share({.file = path, .subject = kShareSubject, .text = kShareText, .url = TheSettings().storeListingUrl},
                  [](const std::string& result, const std::string& target) {
                    Log("Share result: " + result + ", selected app: " + target);
                  });
}

}  // namespace vt
