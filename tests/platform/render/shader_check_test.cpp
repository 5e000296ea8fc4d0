// Every shader, in both of its forms (GLSL 330 core for desktop GL, GLSL ES 3.00 for
// phones), checked by the reference compiler, so a construct one form lacks is caught
// here and not on a device.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/render/shaders.h"

namespace vt::render {
namespace {

std::string Shell(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  status = pclose(p);
  return out;
}

TEST(ShaderCheck, EveryShaderCompilesInBothForms) {
  int status = 0;
  Shell("glslangValidator --version", status);
  if (status != 0) GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools; scripts/install-deps)";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vt_shader_check";
  std::filesystem::create_directories(dir);
  const struct {
    ShaderKind kind;
    const char* name;
    int shadowTaps;
    int features;
  } kinds[] = {{ShaderKind::Lit, "lit", 4, 0},   {ShaderKind::Lit, "lit1", 1, 0},
               {ShaderKind::Shadow, "shadow", 4, 0}, {ShaderKind::World, "world", 4, 0},
               {ShaderKind::Ui, "ui", 4, 0},     {ShaderKind::Post, "post", 4, 0},
               {ShaderKind::Post, "post_scaled", 4, kPostScaled}};
  int checked = 0;
  for (const auto& k : kinds)
    for (bool es : {false, true})
      for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
        // The extension tells the validator the stage.
        const auto file = dir / (std::string(k.name) + (es ? "_es" : "_330") + (stage == ShaderStage::Vertex ? ".vert" : ".frag"));
        std::ofstream(file) << ShaderText(k.kind, stage, es, k.shadowTaps, k.features);
        const std::string out = Shell("glslangValidator '" + file.string() + "'", status);
        EXPECT_EQ(status, 0) << file.filename() << ":\n" << out;
        ++checked;
      }
  EXPECT_EQ(checked, 28);
}

// Each variant of the lit shader (a texture, unlit, the shadow, and their sets, at both
// shadow-tap counts) is a text of its own: each is checked in both forms too.
TEST(ShaderCheck, EveryLitVariantCompilesInBothForms) {
  int status = 0;
  Shell("glslangValidator --version", status);
  if (status != 0) GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools; scripts/install-deps)";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vt_shader_check_lit";
  std::filesystem::create_directories(dir);
  int checked = 0;
  for (int features = 0; features < kLitVariants; ++features)
    for (int taps : {1, 4})
      for (bool es : {false, true}) {
        const auto file = dir / ("lit" + std::to_string(features) + "_" + std::to_string(taps) + (es ? "_es" : "_330") + ".frag");
        std::ofstream(file) << ShaderText(ShaderKind::Lit, ShaderStage::Fragment, es, taps, features);
        const std::string out = Shell("glslangValidator '" + file.string() + "'", status);
        EXPECT_EQ(status, 0) << file.filename() << ":\n" << out;
        ++checked;
      }
  EXPECT_EQ(checked, 32);
}

// The validator itself must reject what a driver rejects, or the check above proves nothing.
TEST(ShaderCheck, TheValidatorRejectsADesktopOnlyConstructInTheEsForm) {
  int status = 0;
  Shell("glslangValidator --version", status);
  if (status != 0) GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools; scripts/install-deps)";
  const auto file = std::filesystem::path(::testing::TempDir()) / "vt_shader_bad.frag";
  // No default float precision in an ES fragment shader: an error there, fine on desktop.
  std::ofstream(file) << "#version 300 es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  Shell("glslangValidator '" + file.string() + "'", status);
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace vt::render
