#pragma once
// Screen capture: the frame as displayed, and PNG encoding.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vt {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// The last rendered frame as displayed (after the multisample resolve), right way up, at
// the drawable's exact pixel size. With no renderer installed (headless runs) a black
// image of ScreenSize().
RgbImage CaptureScreen();
// A failure is a log line "capture: ..." and false.
bool WritePng(const std::string& path, const RgbImage& image);
// Empty on failure (with a log line).
std::vector<uint8_t> EncodePng(const RgbImage& image);

// The renderer installs its reader here; an empty function means headless.
void SetScreenCapturer(std::function<RgbImage()> capturer);

}  // namespace vt
