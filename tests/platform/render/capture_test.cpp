/*
 * Checks screen capture with no capturer installed, PNG encoding by decoding the result again with
 * stb_image, and the refusal of images that cannot be written.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/render/capture.h"

namespace vt {
namespace {

TEST(Capture, HeadlessIsBlackAtTheScreenSize) {
  SetScreenCapturer(nullptr);
  const glm::vec2 before = ScreenSize();
  SetScreenSize({36, 64});
  const RgbImage img = CaptureScreen();
  // The screen size is global, so it is put back before the checks: a failing ASSERT returns early
  // and would leave 36 x 64 to later tests.
  SetScreenSize(before);
  EXPECT_EQ(img.width, 36);
  EXPECT_EQ(img.height, 64);
  ASSERT_EQ(img.rgb.size(), 36u * 64 * 3);
  for (uint8_t b : img.rgb) ASSERT_EQ(b, 0);
}

TEST(Capture, PngRoundTripKeepsPixelsAndOrientation) {
  RgbImage img{3, 2, {}};
  // All six pixels differ, from (0, 255, 255) to (200, 250, 0), so a flipped row or swapped
  // channel cannot go unnoticed.
  for (int i = 0; i < 6; ++i) img.rgb.insert(img.rgb.end(), {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i == 0 ? 255 : 0)});
  const std::vector<uint8_t> png = EncodePng(img);
  ASSERT_FALSE(png.empty());
  int w = 0, h = 0, n = 0;
  uint8_t* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 18), img.rgb);
  stbi_image_free(px);
}

TEST(Capture, BadInputIsALogLineAndFalse) {
  log::SetTerminal(false);
  struct Case {
    const char* name;
    std::string path;
    RgbImage image;
  } cases[] = {
      {"unwritable folder", "/nonexistent-folder/shot.png", RgbImage{1, 1, {1, 2, 3}}},
      {"short pixel data", "/tmp/vt-capture-test.png", RgbImage{4, 4, {1, 2, 3}}},
      {"empty image", "/tmp/vt-capture-test.png", RgbImage{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log::ClearRecorded();
    // The short case has 3 bytes where 4 x 4 pixels need 48; it must be refused before the encoder
    // reads past them.
    EXPECT_FALSE(WritePng(c.path, c.image));
    EXPECT_TRUE(log::Contains("capture: "));
  }
}

}  // namespace
}  // namespace vt
