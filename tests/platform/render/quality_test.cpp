// Which renderers count as software ones, where "auto" quality picks the cheaper frame.
#include <gtest/gtest.h>

#include "platform/engine/settings.h"
#include "platform/render/renderer.h"

namespace vt {
namespace {

TEST(Quality, SoftwareRenderersAreToldFromTheirName) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"Mali-G78", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.name), c.software) << c.name;
}

// The scene is drawn smaller only on the single-sampled frame: as the setting asks, or on
// its own when "auto" quality found a software renderer.
TEST(Quality, TheRenderScaleIsTheSettingsOnTheLowFrameOnly) {
  const struct {
    const char* quality;
    double setting;
    bool software;
    double expected;
  } cases[] = {
      {"auto", 0, true, kAutoRenderScale}, {"auto", 0, false, 1},   {"auto", 0.6, true, 0.6},
      {"auto", 0.6, false, 1},             {"low", 0, true, 1},     {"low", 0, false, 1},
      {"low", 0.5, false, 0.5},            {"high", 0.5, true, 1},  {"high", 0, true, 1},
      {"low", 0.2, true, kMinRenderScale}, {"low", 3, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.quality) + " " + std::to_string(c.setting) + (c.software ? " software" : " hardware"));
    EXPECT_DOUBLE_EQ(RenderScaleFor(c.quality, c.setting, c.software), c.expected);
  }
}

}  // namespace
}  // namespace vt
