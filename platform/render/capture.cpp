/*
 * Keeps the hook that reads back the shown frame and turns images into PNG data. CaptureScreen
 * asks the hook and falls back to a black image; WritePng has EncodePng build the whole PNG in
 * memory before it opens the path, so a failed encoding leaves an existing file as it was.
 */
#include "platform/render/capture.h"

#include <cstdio>

#include "platform/engine/log.h"
#include "platform/engine/ui.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace vt {

namespace {
std::function<RgbImage()>& Capturer() {
  static std::function<RgbImage()> f;
  return f;
}

// The cast widens the product before it can overflow an int. A 2x2 image needs exactly 12 bytes.
bool Valid(const RgbImage& img) {
  return img.width > 0 && img.height > 0 && img.rgb.size() == static_cast<size_t>(img.width) * img.height * 3;
}

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

void SetScreenCapturer(std::function<RgbImage()> capturer) { Capturer() = std::move(capturer); }

RgbImage CaptureScreen() {
  if (Capturer()) {
    RgbImage img = Capturer()();
    // An empty or inconsistent image from the hook is dropped in favour of the black one.
    if (Valid(img)) return img;
  }
  const glm::vec2 s = ScreenSize();
  RgbImage black{static_cast<int>(s.x), static_cast<int>(s.y), {}};
  black.rgb.assign(static_cast<size_t>(black.width) * black.height * 3, 0);
  return black;
}

std::vector<uint8_t> EncodePng(const RgbImage& image) {
  std::vector<uint8_t> out;
  if (!Valid(image)) {
    Logf("capture: cannot encode an image of {}x{} with {} bytes", image.width, image.height, image.rgb.size());
    return out;
  }
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 3, image.rgb.data(), image.width * 3)) {
    Log("capture: PNG encoding failed");
    // Partial output is discarded, because WritePng takes an empty result as the failure.
    out.clear();
  }
  return out;
}

bool WritePng(const std::string& path, const RgbImage& image) {
  const std::vector<uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Logf("capture: cannot open {} for writing", path);
    return false;
  }
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so the file is closed even after a short write; its result counts because
  // buffered bytes may fail only then.
  if (std::fclose(f) != 0 || !ok) {
    Logf("capture: cannot write {}", path);
    return false;
  }
  return true;
}

}  // namespace vt
