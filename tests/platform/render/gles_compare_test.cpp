// The duel drawn through an OpenGL 3.3 core context and through an OpenGL ES 3.0 one (Mesa
// under Xvfb), with the same seed and the same frames: the two pictures may differ only by
// the noise of anti-aliasing and rounding. Each context runs in a child process of this
// test, so neither inherits the other's GL state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stb_image.h>

#include "platform/engine/engine.h"
#include "platform/render/capture.h"
#include "platform/render/renderer.h"
#include "tests/platform/render/duel_window.h"

namespace vt {
namespace {

constexpr const char* kChildVar = "VT_GLES_COMPARE_CHILD";  // "gl33:FILE" or "gles3:FILE"

// Plays into the duel, then draws two frames and writes the second. Returns the process's
// exit code.
int DrawDuel(bool gles, const std::string& file) {
  Desktop desktop;
  if (!test::OpenDuel(desktop, gles, 0.25)) return 3;
  desktop.Step(1.0 / 60);
  desktop.Step(1.0 / 60);
  const bool ok = WritePng(file, desktop.renderer()->Capture());
  Engine::Get().UnloadScene();
  desktop.Close();
  return ok ? 0 : 6;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Picture Read(const std::string& file) {
  Picture p;
  int n = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &n, 3);
  if (!data) return p;
  p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
  stbi_image_free(data);
  return p;
}

TEST(GlesPath, TheDuelLooksTheSameThroughGl33AndGles3) {
  const std::string dir = ::testing::TempDir();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  Picture pics[2];
  const char* modes[2] = {"gl33", "gles3"};
  for (int i = 0; i < 2; ++i) {
    const std::string file = dir + "/vt_duel_" + modes[i] + ".png";
    std::filesystem::remove(file);
    const std::string cmd = std::string(kChildVar) + "=" + modes[i] + ":" + file + " '" + self + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << modes[i] << " child failed: " << cmd;
    pics[i] = Read(file);
    ASSERT_EQ(pics[i].width, 540) << modes[i];
    ASSERT_EQ(pics[i].height, 960) << modes[i];
  }
  // The measure: the mean absolute difference over all channels (0-255), and the share of
  // pixels where some channel differs by more than 32 (an edge stepped differently is
  // expected; a missing object, a wrong colour or a broken shader is not).
  double sum = 0;
  size_t far = 0;
  const size_t pixels = pics[0].rgb.size() / 3;
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(pics[0].rgb[p * 3 + c] - pics[1].rgb[p * 3 + c]);
      sum += d;
      worst = std::max(worst, d);
    }
    far += worst > 32;
  }
  const double mean = sum / static_cast<double>(pics[0].rgb.size());
  const double farShare = static_cast<double>(far) / static_cast<double>(pixels);
  std::printf("gl33 against gles3: mean difference %.3f of 255, %.4f%% of pixels off by more than 32\n", mean,
              farShare * 100);
  EXPECT_LT(mean, 1.0);
  EXPECT_LT(farShare, 0.005);
  // And the picture is a duel, not two equally blank frames.
  size_t distinct = 0;
  for (size_t p = 1; p < pixels; ++p) distinct += pics[0].rgb[p * 3] != pics[0].rgb[(p - 1) * 3];
  EXPECT_GT(distinct, pixels / 20);
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  if (const char* child = std::getenv(vt::kChildVar)) {
    const std::string spec = child;
    const auto colon = spec.find(':');
    if (colon == std::string::npos) return 2;
    return vt::DrawDuel(spec.substr(0, colon) == "gles3", spec.substr(colon + 1));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
