#pragma once
// The renderer's GLSL, written once for both GLSL 330 core and GLSL ES 3.00: only the
// version line differs.
#include <epoxy/gl.h>

#include <string>

namespace vt::render {

enum class ShaderKind { Lit, Shadow, World, Ui, Post };

struct ShaderSource {
  const char* vertex;
  const char* fragment;
};
ShaderSource SourceOf(ShaderKind kind);

// What a lit program is compiled with, one variant per set: a material texture, no
// lighting (colour and emission only), the sun's shadow.
enum LitFeature { kLitTexture = 1, kLitUnlit = 2, kLitShadows = 4, kLitVariants = 8 };
// The edge-blend pass's one variant: the scene drawn smaller than the window.
enum PostFeature { kPostScaled = 1 };

enum class ShaderStage { Vertex, Fragment };
// The whole text handed to the driver: the version line (330 core or 300 es), the
// precision lines (which desktop GLSL accepts and ignores) and the body. `shadowTaps`
// (1 or 4) is how many filtered shadow-map comparisons a lit fragment makes;
// `features` the LitFeature bits of a lit program or the PostFeature bits of the post pass.
std::string ShaderText(ShaderKind kind, ShaderStage stage, bool es, int shadowTaps = 4, int features = 0);

// Compiles and links; 0 with `log` on failure. `es` selects "#version 300 es".
GLuint BuildProgram(ShaderKind kind, bool es, std::string& log, int shadowTaps = 4, int features = 0);
// The same for whole texts of the two stages.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string& log);

}  // namespace vt::render
