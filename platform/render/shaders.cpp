/*
 * Keeps the GLSL bodies as strings and turns them into linked GL programs. ShaderText assembles
 * the source of one stage, BuildProgram does so for both stages of a kind, and LinkProgram
 * compiles the pair through Compile and links it. Feature choices become preprocessor defines, so
 * each combination is a program of its own and must be built before it can be used. A failure
 * returns 0 and appends the driver's message to the caller's log, which is never cleared here.
 * Assembling text needs no GL, but building needs a current context.
 */
#include "platform/render/shaders.h"

#include <vector>

#include "platform/engine/start_marks.h"

namespace vt::render {

namespace {

// ES 3.00 gives sampler2DShadow no default precision in either stage, and float none in fragment
// shaders, so the ES text would not compile without these lines.
constexpr const char* kPrecision = R"(
precision highp float;
precision highp int;
precision mediump sampler2DShadow;
)";

// The position looked up in the shadow map is first pushed along the normal by uShadowNormalBias,
// which keeps a lit surface from shadowing itself; gl_Position uses the unmoved point. The normal
// is normalised before that push, so the bias is a distance in world units whatever the scale in
// uNormalMat. Texture coordinates are scaled and then offset: with scale 0.5 and offset 0.25, a
// coordinate of 1 becomes 0.75.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUvTransform;  // offset in xy, scale in zw
uniform float uShadowNormalBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(uNormalMat * aNormal);
  vUv = aUv * uUvTransform.zw + uUvTransform.xy;
  vColor = aColor;
  vShadow = uLightViewProj * vec4(world.xyz + vNormal * uShadowNormalBias, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Points outside the shadow map, or past its far end, count as lit. Full shadow still leaves a
// quarter of the sun, and ambient light is untouched by it. Ambient goes from ground at n.y = -1
// to sky at n.y = 1, an even mix on a vertical wall. Fog is squared, so halfway through the range
// it covers 0.25, not 0.5; the two ends of uFogRange must differ because their difference is a
// divisor. LIT_UNLIT leaves out sun, rim and fog, so LIT_SHADOWS changes nothing beside it.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uRim;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
layout(location = 0) out vec4 fragColor;

float Shadow() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
#if SHADOW_TAPS == 1
  // One bilinear comparison: a 2x2 kernel, the cheap frame's shadow.
  return texture(uShadowMap, p);
#else
  // Four bilinear comparisons a texel apart: a soft 4x4 kernel for four taps.
  vec2 o = uShadowTexel;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z));
  return s * 0.25;
#endif
}

void main() {
  // Features are compiled in, not chosen by uniforms: a software renderer runs both
  // sides of a branch on a uniform.
  vec4 base = uColor * vColor;
#ifdef LIT_TEXTURE
  base *= texture(uTexture, vUv);
#endif
#ifdef LIT_UNLIT
  fragColor = vec4(base.rgb + uEmission, base.a);
#else
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  float sun = max(dot(n, uToSun), 0.0);
#ifdef LIT_SHADOWS
  if (sun > 0.0) sun *= mix(0.25, 1.0, Shadow());
#endif
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 toEye = uCameraPos - vWorld;
  float dist = length(toEye);
  float facing = max(dot(n, toEye / dist), 0.0);
  vec3 color = base.rgb * (ambient + uSunColor * sun) + uEmission;
  color += vec3(uRim * pow(1.0 - facing, 2.0));
  float fog = clamp((dist - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, fog * fog), base.a);
#endif
}
)";

// uLightMvp takes a vertex from object space straight to the light's clip space. Position alone is
// read, at the same location 0 as in the lit shader.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uLightMvp;
void main() { gl_Position = uLightMvp * vec4(aPos, 1.0); }
)";

// The body is empty because the pass needs depth alone, which the rasteriser writes without any
// fragment output.
constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Sprites and particles in the world, premultiplied: an output alpha of 0 adds light.
constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKeepAlpha;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vKeepAlpha;
void main() {
  vUv = aUv;
  vColor = aColor;
  vKeepAlpha = aKeepAlpha;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The texture must already be premultiplied, as its rgb is not multiplied by its own alpha; the
// vertex colour is straight, so its alpha scales both. A texel of 0.8 with alpha 1 under a white
// tint of alpha 0.5 gives rgb 0.4, with alpha 0.5 when vKeepAlpha is 1 and 0 when it is 0.
constexpr const char* kWorldFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vKeepAlpha;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = vec4(t.rgb * vColor.rgb * vColor.a, t.a * vColor.a * vKeepAlpha);
}
)";

// UI modes: 0 premultiplied sprite, 1 text (R fill, G outline), 2 shaded built-in.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in float aMode;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
out float vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vColor2 = aColor2;
  vMode = aMode;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The mode arrives as an interpolated float, so it is compared against half values, and the
// vertices of one triangle must agree on it. In text, full fill takes vColor and hides the
// outline, while zero fill leaves vColor2 at the outline's coverage; vColor's alpha fades both. In
// the shaded mode red darkens or brightens the tint, with 0.8 leaving it as it is, and green
// blends towards white.
constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
in float vMode;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (vMode < 0.5) {
    fragColor = vec4(t.rgb * vColor.rgb * vColor.a, t.a * vColor.a);
  } else if (vMode < 1.5) {
    float fill = t.r;
    float a = mix(t.g * vColor2.a, 1.0, fill) * vColor.a;
    vec3 rgb = mix(vColor2.rgb, vColor.rgb, fill);
    fragColor = vec4(rgb * a, a);
  } else {
    vec3 rgb = mix(vColor.rgb * t.r * 1.25, vec3(1.0), t.g);
    float a = t.a * vColor.a;
    fragColor = vec4(rgb * a, a);
  }
}
)";

// The low-quality frame's anti-aliasing: the scene, drawn single-sampled, goes to the
// window in one pass, and where the luma changes sharply the pixel is blended with its
// neighbours. Two taps a pixel: a software renderer runs every line of a shader for
// every pixel, so a filter that leaves flat areas early saves nothing there.
constexpr const char* kPostVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPostFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;  // of the scene
layout(location = 0) out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
#ifdef POST_SCALED
  // The scene is smaller than the window: filtered up.
  vec3 m = texture(uScene, vUv).rgb;
#else
  vec3 m = texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb;
#endif
  // One filtered tap on a corner of the pixel: the mean of it and three neighbours. An
  // edge on the other sides is blended from the neighbour across it instead.
  vec3 a = texture(uScene, vUv + uTexel * 0.5).rgb;
  float lm = Luma(m), la = Luma(a);
  float hi = max(lm, la);
  // Flat and gently shaded areas keep their pixel; an edge takes up to 3/4 of the mean.
  float k = clamp((abs(la - lm) - max(0.01, hi * 0.03125)) * 32.0, 0.0, 1.0);
  fragColor = vec4(mix(m, a, k * 0.75), 1.0);
}
)";

GLuint Compile(GLenum type, const std::string& text, std::string& log) {
  const char* parts[] = {text.c_str()};
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // The reported length can be 0, so the buffer holds at least one zeroed char and always reads
    // as a terminated string.
    std::vector<char> buf(static_cast<size_t>(std::max(n, 1)));
    glGetShaderInfoLog(s, n, nullptr, buf.data());
    log += std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buf.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// The version line has to come before everything else, defines included, or the compiler rejects
// the text. The feature bits are read per kind because the sets overlap: bit 1 is kLitTexture for
// a lit program and kPostScaled for the post pass. A lit program with features 5 gets LIT_TEXTURE
// and LIT_SHADOWS.
std::string ShaderText(ShaderKind kind, ShaderStage stage, bool es, int shadowTaps, int features) {
  const ShaderSource src = SourceOf(kind);
  std::string defines = "#define SHADOW_TAPS " + std::to_string(shadowTaps) + "\n";
  if (kind == ShaderKind::Lit) {
    if (features & kLitTexture) defines += "#define LIT_TEXTURE\n";
    if (features & kLitUnlit) defines += "#define LIT_UNLIT\n";
    if (features & kLitShadows) defines += "#define LIT_SHADOWS\n";
  }
  if (kind == ShaderKind::Post && (features & kPostScaled)) defines += "#define POST_SCALED\n";
  return std::string(es ? "#version 300 es\n" : "#version 330 core\n") + defines + kPrecision +
         (stage == ShaderStage::Vertex ? src.vertex : src.fragment);
}

ShaderSource SourceOf(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Lit: return {kLitVertex, kLitFragment};
    case ShaderKind::Shadow: return {kShadowVertex, kShadowFragment};
    case ShaderKind::World: return {kWorldVertex, kWorldFragment};
    case ShaderKind::Ui: return {kUiVertex, kUiFragment};
    case ShaderKind::Post: return {kPostVertex, kPostFragment};
  }
  // A kind added to the enum needs its case above: the pointers returned here are null, which
  // ShaderText cannot append.
  return {};
}

GLuint BuildProgram(ShaderKind kind, bool es, std::string& log, int shadowTaps, int features) {
  return LinkProgram(ShaderText(kind, ShaderStage::Vertex, es, shadowTaps, features),
                     ShaderText(kind, ShaderStage::Fragment, es, shadowTaps, features), log);
}

GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string& log) {
  const start_marks::Timed timed("shaders");
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  // Both stages are compiled before this test, so one failed build logs the errors of both.
  // Whichever shader did compile is released here.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader just marks it; GL frees it together with the program, so no shader
  // names have to be kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> buf(static_cast<size_t>(std::max(n, 1)));
    glGetProgramInfoLog(p, n, nullptr, buf.data());
    log += std::string("link: ") + buf.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace vt::render
