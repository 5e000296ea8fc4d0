#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/render/meshes.h"
#include "platform/render/shaders.h"
#include "platform/render/text.h"
#include "platform/render/textures.h"

namespace vt {

using render::ShaderKind;
using render::SpriteTex;

namespace {

// Lighting balance: the light's colours are scaled so that a lit top face shows about the
// material's own colour and faces away from the sun keep a cool, readable shade.
constexpr float kSunScale = 0.72f;
constexpr float kSkyScale = 0.62f;
constexpr float kGroundScale = 0.42f;
constexpr float kPressScale = 0.93f;
// Moments counted from the press, not durations: the button shrinks until 0.04, stays small until
// 0.10 and is back at full size at 0.18.
constexpr double kPressDown = 0.04, kPressHold = 0.10, kPressBack = 0.18;
constexpr float kRoundedBorder = 45;  // canvas units of the nine-slice border of "ui/rounded"

glm::vec4 V(Color c) { return {c.r, c.g, c.b, c.a}; }
glm::vec3 V3(Color c) { return {c.r, c.g, c.b}; }

// The GPU copy of one mesh. The weak pointer lets the mesh die while it is cached here, `version`
// shows when the copy is stale, and min and max are its bounds in local space, which ShadowPass
// uses to fit the light's view.
struct GpuMesh {
  std::weak_ptr<Mesh> src;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  uint64_t version = 0;
  glm::vec3 min{0}, max{0};
};

// One corner of a sprite or particle, already in world space. keepAlpha is 1 for sprites and
// ordinary particles and 0 for additive ones. Init describes this layout to GL, so a new field
// needs its attribute there.
struct WorldVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
  float keepAlpha;
};

// One corner of a UI quad in canvas units. `mode` tells the shader what the quad is: 0 for a plain
// sprite, 1 for text, 2 for a shaded sprite. color2 carries the outline colour for text and
// repeats the main colour for sprites.
struct UiVertex {
  glm::vec2 pos;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 color2;
  float mode;
};

struct LitLoc {
  GLint model, normalMat, viewProj, lightViewProj, uvTransform, normalBias, color, emission, rim, texture, shadowMap,
      shadowTexel, toSun, sunColor, sky, ground, cameraPos, fogColor, fogRange;
};

// How far into the press animation a button is: its drawing scale.
float PressScale(double pressedAt, double now) {
  const double t = now - pressedAt;
  // A negative press time, one later than `now`, or one whose animation is over gives the normal
  // size.
  if (pressedAt < 0 || t < 0 || t >= kPressBack) return 1;
  double k;
  // k is the depth of the press, from 0 to 1 and back. At t = 0.02 it is 0.5, and again at t =
  // 0.14 on the way back; both give the scale 1 - 0.07 * 0.5 = 0.965.
  if (t < kPressDown) k = t / kPressDown;
  else if (t < kPressHold) k = 1;
  else k = 1 - (t - kPressHold) / (kPressBack - kPressHold);
  // Smoothstep: the ends 0 and 1 stay put, but the movement starts and stops gently.
  k = k * k * (3 - 2 * k);
  return 1 - (1 - kPressScale) * static_cast<float>(k);
}

bool Visible(const Component& c) { return c.enabled() && c.gameObject().activeInHierarchy(); }

// The single-sampled frame with the edge-blend pass.
bool LowFrame(const std::string& quality, bool software) { return quality == "low" || (quality != "high" && software); }

}  // namespace

struct GlRenderer::Impl {
  RendererOptions opt;
  std::unique_ptr<render::TextureStore> textures;
  render::TextCache text;
  GLuint shadow = 0, world = 0, ui = 0, post = 0;
  // The lit program's variants by LitFeature bits, each compiled when first drawn with.
  GLuint lit[render::kLitVariants] = {};
  LitLoc litLoc[render::kLitVariants] = {};
  int64_t litFrameOf[render::kLitVariants] = {};  // the frame's uniforms are set for this setup
  int64_t litSetups = 0;
  int litInUse = -1;
  int litTaps = 4;
  bool litFailed = false;
  bool worldFailed = false;
  struct LitFrame {
    glm::vec3 toSun, sunColor, sky, ground, fogColor;
    glm::vec2 fogRange, shadowTexel;
    float normalBias;
  } litFrame{};
  LitLoc L{};
  GLint shadowMvp = -1, worldViewProj = -1, worldTex = -1, uiProj = -1, uiTex = -1, postScene = -1, postTexel = -1;
  // Above 1 the scene goes into multisampled renderbuffers and is resolved; at 0 or 1 it goes into
  // a texture that the edge-blend pass reads.
  int samples = 4;
  bool low = false;  // the low-quality frame: single-sampled scene, edge-blend pass
  bool es = false;

  // The scene is drawn into `sceneFbo` (multisampled, or single-sampled into sceneColor
  // on low quality), then goes to the frame's target in one pass: the resolve, or the
  // edge-blend pass. The UI then draws straight on the target. Below a render scale of 1
  // the scene target holds only the 9:16 area, `sceneSize` pixels, and the edge-blend
  // pass scales it up into the target's.
  glm::ivec2 size{0}, sceneSize{0};
  double scale = 1;
  GLuint sceneFbo = 0, sceneColorRb = 0, sceneColor = 0, sceneDepth = 0;
  GLenum sceneFormat = GL_RGBA8;
  bool directResolve = true;  // false once the driver refused to resolve into the window
  GLuint postVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  // The shadow casters that stand still (the arena, its scenery) are drawn into a depth
  // map of their own once, and each frame's shadow map starts as a copy of it, so only
  // what moves (the tanks) is drawn again. `key` names what it holds: the light's
  // projection and each still caster's pose and mesh; any change draws it again.
  struct StillShadow {
    GLuint fbo = 0, depth = 0;
    uint64_t key = 0, lastKey = 0;
    bool valid = false;
  } still;
  // When each caster last moved, by the renderer's frames.
  struct CasterTrack {
    uint64_t stamp = 0;
    int64_t movedAt = 0, seenAt = 0;
  };
  std::unordered_map<const MeshRenderer*, CasterTrack> casterTracks;
  bool rendered = false, installed = false;
  Scene* lastScene = nullptr;  // what the last frame drew, for Capture
  bool drewWorld = false;      // a mesh has been drawn

  std::unordered_map<const Mesh*, GpuMesh> meshes;
  GLuint worldVao = 0, worldVbo = 0, uiVao = 0, uiVbo = 0;
  std::vector<WorldVertex> worldVerts;
  std::vector<UiVertex> uiVerts;
  GLuint uiTexture = 0;
  Stats stats;
  bool profiling = false;
  std::chrono::steady_clock::time_point passStart;
  // Under profiling, finishes the pass that ends here and times it.
  void EndPass(int pass) {
    if (!profiling) return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    stats.passMs[pass] = std::chrono::duration<double, std::milli>(now - passStart).count();
    passStart = now;
  }
  int64_t frame = 0;

  // Per frame.
  glm::mat4 viewProj{1}, lightViewProj{1};
  glm::vec3 cameraPos{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
  bool shadowsOn = false;
  bool hasCamera = false;
  float tanHalfFov = 0.36f;
  float canvasScale = 1;
  glm::ivec4 viewport{0};
  double now = 0;

  ~Impl();
  bool Init(std::string& error);
  void EnsureTargets(glm::ivec2 s);
  void FreeTargets();
  void RenderTo(Scene& scene, GLuint target);
  void WarmUp();
  bool WorldPrograms();
  void Present(GLuint target);
  GpuMesh& Upload(const MeshRef& mesh);
  void Sweep();
  void ShadowPass(const std::vector<MeshRenderer*>& items, const Light& light, const Camera& cam);
  void DrawCasters(const std::vector<MeshRenderer*>& list);
  void SetupLit(const Light* light, const Camera& cam);
  bool BuildLit(int features, std::string& log);
  bool UseLit(int features);
  void DrawMesh(const MeshRenderer& mr);
  void DrawWorldBatch(GLuint texture);
  void DrawSprites(std::vector<SpriteRenderer*> sprites);
  void DrawParticles(Scene& scene);
  void DrawUi(Scene& scene);
  void DrawUiObject(GameObject& o, const glm::mat4& press);
  float uiAlpha = 1;  // the product of the CanvasGroup alphas above the object being drawn
  void UiQuad(const glm::mat4& m, glm::vec4 rect, glm::vec4 uv, const glm::vec4 colors[4], glm::vec4 color2, float mode,
              GLuint texture);
  void UiSprite(const glm::mat4& m, const SpriteTex& tex, glm::vec2 size, float fill, Color color);
  void UiText(const glm::mat4& m, const Text& t);
  void FlushUi();
};

GlRenderer::Impl::~Impl() {
  FreeTargets();
  for (auto& [k, g] : meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (GLuint p : lit)
    if (p) glDeleteProgram(p);
  for (GLuint p : {shadow, world, ui, post})
    if (p) glDeleteProgram(p);
  glDeleteVertexArrays(1, &postVao);
  glDeleteVertexArrays(1, &worldVao);
  glDeleteBuffers(1, &worldVbo);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteBuffers(1, &uiVbo);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteFramebuffers(1, &still.fbo);
  glDeleteRenderbuffers(1, &still.depth);
  glDeleteTextures(1, &shadowTex);
}

bool GlRenderer::Impl::Init(std::string& error) {
  // The context decides the shaders' form: GLSL 330 core on desktop GL, ES 3.00 on ES.
  es = !epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
  if (version < (es ? 30 : 33)) {
    error = std::string(es ? "OpenGL ES 3.0" : "OpenGL 3.3") + " is not available (this driver offers " +
            std::to_string(version / 10) + "." + std::to_string(version % 10) + ")";
    return false;
  }
  const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string quality = opt.quality.empty() ? TheSettings().quality : opt.quality;
  const bool software = IsSoftwareRenderer(rendererName ? rendererName : "");
  low = LowFrame(quality, software);
  std::string log;
  litTaps = low ? 1 : 4;
  const double scaleSetting = opt.renderScale < 0 ? TheSettings().renderScale : opt.renderScale;
  scale = RenderScaleFor(quality, scaleSetting, software);
  // Only what every frame draws is compiled here; the world's programs wait for the first
  // frame that draws a world (the first frame shown, the splash, draws none).
  ui = render::BuildProgram(ShaderKind::Ui, es, log);
  post = render::BuildProgram(ShaderKind::Post, es, log, 4, scale < 1 ? render::kPostScaled : 0);
  if (low) opt.shadowMapSize = std::min(opt.shadowMapSize, opt.lowShadowMapSize);
  Logf("render: {}, {}, shaders in GLSL {}, {} quality", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
       rendererName ? rendererName : "?", es ? "300 es" : "330 core", low ? "low" : "high");
  if (scale < 1) Logf("render: the scene at {:g} of the window's resolution", scale);
  if (!ui || !post) {
    error = "the shaders do not compile on this driver: " + log;
    return false;
  }
  if (!text.Init(error)) return false;
  textures = std::make_unique<render::TextureStore>(opt.assetsDir.empty() ? AssetsDir() : opt.assetsDir);
  textures->Init();

  uiProj = glGetUniformLocation(ui, "uProj");
  uiTex = glGetUniformLocation(ui, "uTexture");
  postScene = glGetUniformLocation(post, "uScene");
  postTexel = glGetUniformLocation(post, "uTexel");
  glGenVertexArrays(1, &postVao);

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = low ? 0 : std::clamp(opt.samples, 0, static_cast<int>(maxSamples));
  // A resolve needs the same format on both sides: the window's may lack alpha.
  GLint alphaBits = 8;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, es ? GL_BACK : GL_BACK_LEFT,
                                        GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
  while (glGetError() != GL_NO_ERROR) {
  }
  sceneFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;

  glGenVertexArrays(1, &worldVao);
  glGenBuffers(1, &worldVbo);
  glBindVertexArray(worldVao);
  glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
  const auto ws = static_cast<GLsizei>(sizeof(WorldVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ws, reinterpret_cast<void*>(offsetof(WorldVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ws, reinterpret_cast<void*>(offsetof(WorldVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ws, reinterpret_cast<void*>(offsetof(WorldVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ws, reinterpret_cast<void*>(offsetof(WorldVertex, keepAlpha)));

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  const auto us = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, color2)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, mode)));
  glBindVertexArray(0);

  // The shadow map: depth compared in hardware, bilinear, so a few taps make a soft edge.
  if (!render::MakeShadowMap(opt.shadowMapSize, shadowTex, shadowFbo)) {
    error = "the driver cannot render a shadow map";
    return false;
  }
  return true;
}

// A software renderer compiles a shader's machine code at its first draw in each state:
// tens of milliseconds in the frame that first draws the world (the game scene's first,
// at the end of the splash). When the first frame drew none, the second draws a small
// world first (into the window, under the frame that covers it), so the compiling falls
// neither on the first frame shown nor on the game's.
void GlRenderer::Impl::WarmUp() {
  const auto start = std::chrono::steady_clock::now();
  Scene s("render-warm-up");
  GameObject& cam = s.Create("camera");
  cam.SetLocalPosition({0, 4, -6});
  cam.SetLocalEuler({33, 0, 0});
  cam.Add<Camera>();
  s.Create("sun").Add<Light>().gameObject().SetLocalEuler({50, 30, 0});
  // One opaque and one transparent box, so that both mesh loops of RenderTo run, with their
  // different blending and depth writes.
  for (bool transparent : {false, true}) {
    GameObject& box = s.Create("box");
    box.SetLocalPosition({transparent ? 1.0f : -1.0f, 0.5f, 0});
    auto& mr = box.Add<MeshRenderer>();
    mr.mesh = meshes::Box({1, 1, 1});
    mr.material = MakeMaterial("warm-up", {1, 1, 1, transparent ? 0.5f : 1.0f});
    mr.material->transparent = transparent;
  }
  GameObject& ground = s.Create("ground");
  auto& floor = ground.Add<MeshRenderer>();
  floor.mesh = meshes::Plane(10, 10);
  floor.material = MakeMaterial("warm-up-ground", {0.5f, 0.7f, 0.4f, 1});
  s.Create("sprite").Add<SpriteRenderer>().sprite = "fx/soft";
  GameObject& canvas = s.Create("canvas");
  canvas.Add<Canvas>();
  // The two images cover the nine-slice and the plain sprite names; the label below adds the text
  // path.
  s.Create("panel", &canvas).Add<Image>().sprite = "ui/rounded";
  s.Create("dot", &canvas).Add<Image>().sprite = "ui/circle";
  auto& label = s.Create("label", &canvas).Add<Text>();
  label.text = "0";
  label.fontSize = 40;
  label.size = {200, 80};
  // RenderTo is called directly because Render would store this local scene in lastScene, where
  // the pointer would outlive it.
  RenderTo(s, 0);
  // Waits until the GL work is really done, so that the measured time includes it and the next
  // frame does not pay for it.
  glFinish();
  stats = {};
  Logf("render: shaders and targets prepared in {:.1f} ms",
       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

void GlRenderer::Impl::FreeTargets() {
  if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo), sceneFbo = 0;
  for (GLuint* rb : {&sceneColorRb, &sceneDepth})
    if (*rb) glDeleteRenderbuffers(1, rb), *rb = 0;
  if (sceneColor) glDeleteTextures(1, &sceneColor), sceneColor = 0;
  size = sceneSize = {0, 0};
}

void GlRenderer::Impl::EnsureTargets(glm::ivec2 s) {
  s = glm::max(s, glm::ivec2(1));
  if (s == size) return;
  FreeTargets();
  size = s;
  if (scale < 1) {
    const glm::ivec4 vp = Viewport(s);
    s = glm::max(glm::ivec2(glm::round(glm::dvec2(vp.z, vp.w) * scale)), glm::ivec2(1));
  }
  sceneSize = s;
  glGenFramebuffers(1, &sceneFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  if (samples > 1) {
    glGenRenderbuffers(1, &sceneColorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, sceneFormat, s.x, s.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, s.x, s.y);
  } else {
    // Sampled between texels by the edge-blend pass, hence linear.
    glGenTextures(1, &sceneColor);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, s.x, s.y);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Logf("render: the {}x{} frame target is incomplete", s.x, s.y);
  glBindTexture(GL_TEXTURE_2D, 0);
  rendered = false;
}

// The scene onto the target in one full-size pass.
void GlRenderer::Impl::Present(GLuint target) {
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (directResolve) {
      glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      if (glGetError() == GL_NO_ERROR) return;
      directResolve = false;
      Log("render: the driver cannot resolve into the window; resolving through a copy");
    }
    // Through a single-sampled texture, then a plain copy.
    GLuint fbo = 0, tex = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, sceneFormat, size.x, size.y, 0, sceneFormat == GL_RGB8 ? GL_RGB : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (sceneSize != size) {
    // Scaled up into the 9:16 area; the bars are the target's own.
    if (viewport.z != size.x || viewport.w != size.y) {
      glClearColor(kBarColor.r, kBarColor.g, kBarColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
  } else {
    glViewport(0, 0, size.x, size.y);
  }
  glUseProgram(post);
  glUniform1i(postScene, 0);
  glUniform2f(postTexel, 1.0f / static_cast<float>(sceneSize.x), 1.0f / static_cast<float>(sceneSize.y));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glBindVertexArray(postVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

// Returns the GPU copy of the mesh, creating or refreshing it first when needed. Callers may ask
// on each draw, since an unchanged mesh returns at once.
GpuMesh& GlRenderer::Impl::Upload(const MeshRef& mesh) {
  GpuMesh& g = meshes[mesh.get()];
  // The comparison with the locked pointer catches a new mesh at the address of a dead one. Then,
  // as with a changed version, the GL names are kept and their contents replaced.
  if (g.vao && g.src.lock() == mesh && g.version == mesh->version) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.src = mesh;
  g.version = mesh->version;
  g.count = static_cast<GLsizei>(mesh->indices.size());
  g.min = glm::vec3(0);
  g.max = glm::vec3(0);
  // The bounds start at a real vertex; starting from zero would stretch them to the origin for a
  // mesh that lies away from it.
  if (!mesh->vertices.empty()) g.min = g.max = mesh->vertices[0].position;
  for (const Vertex& v : mesh->vertices) {
    g.min = glm::min(g.min, v.position);
    g.max = glm::max(g.max, v.position);
  }
  // The index buffer binding is stored in the bound vertex array, so the array has to be bound
  // first. It is unbound at the end so that later bindings do not alter it.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  const auto vs = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);
  return g;
}

void GlRenderer::Impl::Sweep() {
  std::erase_if(casterTracks, [this](const auto& c) { return frame - c.second.seenAt > 120; });
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.src.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::Impl::ShadowPass(const std::vector<MeshRenderer*>& items, const Light& light, const Camera& cam) {
  if (!WorldPrograms()) return;
  glm::vec3 lo(1e30f), hi(-1e30f);
  int casters = 0;
  for (MeshRenderer* mr : items) {
    if (!mr->castShadow || mr->material->transparent) continue;
    GpuMesh& g = Upload(mr->mesh);
    const glm::mat4 m = mr->gameObject().localToWorld();
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 c((i & 1) ? g.max.x : g.min.x, (i & 2) ? g.max.y : g.min.y, (i & 4) ? g.max.z : g.min.z);
      const glm::vec3 w = glm::vec3(m * glm::vec4(c, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    ++casters;
  }
  shadowsOn = casters > 0;
  if (!shadowsOn) return;
  glm::vec3 centre = (lo + hi) * 0.5f;
  float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
  // A floor or far scenery spreads the casters wide; then the map covers what the camera
  // sees around the point it looks at on the ground instead.
  const GameObject& co = cam.gameObject();
  const glm::vec3 f = co.forward(), p = co.position();
  const float toGround = f.y < -0.05f ? -p.y / f.y : 20.0f;
  const float viewRadius = std::max(toGround * std::tan(glm::radians(cam.fieldOfView)) * 1.1f, 2.0f);
  if (radius > viewRadius) {
    centre = p + f * toGround;
    radius = viewRadius;
  }
  const glm::vec3 dir = glm::normalize(light.gameObject().forward());
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float reach = radius * 3;  // behind the centre, so casters outside the map still reach it
  const glm::mat4 view = glm::lookAtLH(centre - dir * reach, centre, up);
  glm::mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, reach + radius * 1.5f);
  // Snap to whole texels so that shadows do not crawl as the camera moves.
  const float half = static_cast<float>(opt.shadowMapSize) * 0.5f;
  const glm::vec4 origin = proj * view * glm::vec4(0, 0, 0, 1) * half;
  proj[3][0] += (std::round(origin.x) - origin.x) / half;
  proj[3][1] += (std::round(origin.y) - origin.y) / half;
  lightViewProj = proj * view;

  // A caster counts as still once its pose has held for a while (a second by default); the
  // still ones' key.
  const int64_t settle = opt.stillAfterFrames;
  std::vector<MeshRenderer*> moving, standing;
  uint64_t key = 14695981039346656037ull;
  auto mix = [&key](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) key = (key ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  mix(glm::value_ptr(lightViewProj), sizeof(float) * 16);
  for (MeshRenderer* mr : items) {
    if (!mr->castShadow || mr->material->transparent) continue;
    CasterTrack& t = casterTracks[mr];
    const uint64_t stamp = mr->gameObject().poseStamp();
    if (t.stamp != stamp || t.seenAt == 0) t.stamp = stamp, t.movedAt = frame;
    t.seenAt = frame;
    if (settle <= 0 || frame - t.movedAt < settle) {
      moving.push_back(mr);
      continue;
    }
    standing.push_back(mr);
    const void* ids[2] = {mr, mr->mesh.get()};
    const uint64_t values[2] = {stamp, mr->mesh->version};
    mix(ids, sizeof ids);
    mix(values, sizeof values);
  }

  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Back faces only: closed meshes cast from their far side (no acne on lit faces) and a
  // floor plane, seen from above, casts nothing.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadow);
  const int n = opt.shadowMapSize;
  // Kept once the same still casters have been seen two frames running (a light that
  // moves every frame would only add a copy).
  if (!standing.empty() && !(still.valid && still.key == key) && key == still.lastKey) {
    if (!still.fbo) {
      glGenFramebuffers(1, &still.fbo);
      glGenRenderbuffers(1, &still.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, still.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, n, n);
      glBindFramebuffer(GL_FRAMEBUFFER, still.fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, still.depth);
      const GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, still.fbo);
    glViewport(0, 0, n, n);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawCasters(standing);
    still.key = key;
    still.valid = true;
    ++stats.stillShadowDraws;
  }
  still.lastKey = key;
  const bool kept = !standing.empty() && still.valid && still.key == key;
  if (kept) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
    glBlitFramebuffer(0, 0, n, n, 0, 0, n, n, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, n, n);
  if (!kept) {
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawCasters(standing);
  }
  DrawCasters(moving);
  stats.movingCasters = static_cast<int>(moving.size());
  stats.keptCasters = kept ? static_cast<int>(standing.size()) : 0;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);
}

void GlRenderer::Impl::DrawCasters(const std::vector<MeshRenderer*>& list) {
  for (MeshRenderer* mr : list) {
    GpuMesh& g = Upload(mr->mesh);
    const glm::mat4 mvp = lightViewProj * mr->gameObject().localToWorld();
    glUniformMatrix4fv(shadowMvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }
}

// The shadow map's and the sprites' and particles' programs, made at their first draw.
bool GlRenderer::Impl::WorldPrograms() {
  if (shadow && world) return true;
  if (worldFailed) return false;
  std::string log;
  if (!shadow) shadow = render::BuildProgram(ShaderKind::Shadow, es, log);
  if (!world) world = render::BuildProgram(ShaderKind::World, es, log);
  if (!shadow || !world) {
    Logf("render: the shadow or world shader does not compile: {}", log);
    worldFailed = true;
    return false;
  }
  shadowMvp = glGetUniformLocation(shadow, "uLightMvp");
  worldViewProj = glGetUniformLocation(world, "uViewProj");
  worldTex = glGetUniformLocation(world, "uTexture");
  return true;
}

bool GlRenderer::Impl::BuildLit(int f, std::string& log) {
  const GLuint p = render::BuildProgram(ShaderKind::Lit, es, log, litTaps, f);
  if (!p) return false;
  lit[f] = p;
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  litLoc[f] = {u("uModel"),     u("uNormalMat"),     u("uViewProj"),      u("uLightViewProj"), u("uUvTransform"),
               u("uShadowNormalBias"), u("uColor"), u("uEmission"),      u("uRim"),           u("uTexture"),
               u("uShadowMap"), u("uShadowTexel"),   u("uToSun"),         u("uSunColor"),      u("uSkyAmbient"),
               u("uGroundAmbient"), u("uCameraPos"), u("uFogColor"),      u("uFogRange")};
  return true;
}

// Switches to the variant (compiling it the first time) and gives it this frame's light,
// camera and shadow once.
bool GlRenderer::Impl::UseLit(int f) {
  if (f == litInUse) return true;
  if (!lit[f]) {
    std::string log;
    if (!BuildLit(f, log)) {
      if (!litFailed) Logf("render: a lit shader variant ({}) does not compile: {}", f, log);
      litFailed = true;
      return false;
    }
  }
  glUseProgram(lit[f]);
  litInUse = f;
  L = litLoc[f];
  if (litFrameOf[f] == litSetups) return true;
  litFrameOf[f] = litSetups;
  const LitFrame& v = litFrame;
  glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(L.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glUniform3fv(L.toSun, 1, glm::value_ptr(v.toSun));
  glUniform3fv(L.sunColor, 1, glm::value_ptr(v.sunColor));
  glUniform3fv(L.sky, 1, glm::value_ptr(v.sky));
  glUniform3fv(L.ground, 1, glm::value_ptr(v.ground));
  glUniform3fv(L.cameraPos, 1, glm::value_ptr(cameraPos));
  glUniform3fv(L.fogColor, 1, glm::value_ptr(v.fogColor));
  glUniform2fv(L.fogRange, 1, glm::value_ptr(v.fogRange));
  glUniform2fv(L.shadowTexel, 1, glm::value_ptr(v.shadowTexel));
  glUniform1f(L.normalBias, v.normalBias);
  glUniform1i(L.texture, 0);
  glUniform1i(L.shadowMap, 1);
  return true;
}

void GlRenderer::Impl::SetupLit(const Light* light, const Camera& cam) {
  glm::vec3 toSun = glm::normalize(glm::vec3(0.3f, 1, -0.4f));
  Color sun{1, 0.95f, 0.85f, 1}, ambient{0.45f, 0.55f, 0.7f, 1};
  float intensity = 1.1f;
  if (light) {
    toSun = -glm::normalize(light->gameObject().forward());
    sun = light->color;
    ambient = light->ambient;
    intensity = light->intensity;
  }
  LitFrame& v = litFrame;
  v.toSun = toSun;
  v.sunColor = V3(sun) * intensity * kSunScale;
  v.sky = V3(ambient) * kSkyScale;
  v.ground = V3(ambient) * kGroundScale + V3(sun) * 0.06f;
  v.fogColor = V3(cam.clearColor);
  v.fogRange = {cam.farClip * 0.6f, cam.farClip};
  const float texel = 1.0f / static_cast<float>(opt.shadowMapSize);
  v.shadowTexel = {texel, texel};
  // World size of a shadow texel, from the projection's x scale.
  v.normalBias = 2.0f / std::max(std::abs(lightViewProj[0][0]) + std::abs(lightViewProj[1][0]) +
                                     std::abs(lightViewProj[2][0]), 1e-6f) * texel * 1.5f;
  ++litSetups;
  litInUse = -1;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::Impl::DrawMesh(const MeshRenderer& mr) {
  drewWorld = true;
  GpuMesh& g = Upload(mr.mesh);
  const Material& mat = *mr.material;
  const GLuint tex = mat.texture.empty() ? 0 : textures->Material(mat.texture);
  if (!UseLit((tex ? render::kLitTexture : 0) | (mat.unlit ? render::kLitUnlit : 0) |
              (shadowsOn ? render::kLitShadows : 0)))
    return;
  const glm::mat4 model = mr.gameObject().localToWorld();
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix4fv(L.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(L.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
  glUniform4fv(L.color, 1, glm::value_ptr(V(mat.color)));
  glUniform3fv(L.emission, 1, glm::value_ptr(V3(mat.emission)));
  glUniform1f(L.rim, mat.rim);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  glUniform4f(L.uvTransform, mat.textureOffset.x, mat.textureOffset.y, mat.textureScale.x, mat.textureScale.y);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  ++stats.meshes;
}

// Draws the collected quads with one texture and empties the list. The caller must have selected
// the world program and set its matrix; an empty list costs nothing.
void GlRenderer::Impl::DrawWorldBatch(GLuint texture) {
  if (worldVerts.empty()) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(worldVao);
  glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
  // A fresh upload for each batch gives the buffer new storage, so the driver need not wait for a
  // draw that still reads the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldVerts.size() * sizeof(WorldVertex)), worldVerts.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(worldVerts.size()));
  ++stats.drawCalls;
  worldVerts.clear();
}

namespace {
void PushQuad(std::vector<WorldVertex>& out, const glm::vec3 c[4], glm::vec4 color, float keep) {
  // Corners: bottom-left, top-left, top-right, bottom-right; v = 0 is the image's top row.
  const glm::vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  // Two triangles share the diagonal from bottom-left to top-right. Culling is off when they are
  // drawn, so their winding does not matter.
  for (int i : {0, 1, 2, 0, 2, 3}) out.push_back({c[i], uv[i], color, keep});
}
}  // namespace

void GlRenderer::Impl::DrawSprites(std::vector<SpriteRenderer*> sprites) {
  if (sprites.empty() || !WorldPrograms()) return;
  std::sort(sprites.begin(), sprites.end(), [this](SpriteRenderer* a, SpriteRenderer* b) {
    return glm::length(a->gameObject().position() - cameraPos) > glm::length(b->gameObject().position() - cameraPos);
  });
  glUseProgram(world);
  glUniformMatrix4fv(worldViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(worldTex, 0);
  GLuint current = 0;
  for (SpriteRenderer* s : sprites) {
    const SpriteTex& st = textures->Sprite(s->sprite);
    const GLuint tex = st.shaded ? textures->Sprite("ui/white").id : st.id;
    if (tex != current) DrawWorldBatch(current), current = tex;
    const glm::mat4 m = s->gameObject().localToWorld();
    const glm::vec2 h = s->size * 0.5f;
    const glm::vec3 c[4] = {glm::vec3(m * glm::vec4(-h.x, -h.y, 0, 1)), glm::vec3(m * glm::vec4(-h.x, h.y, 0, 1)),
                            glm::vec3(m * glm::vec4(h.x, h.y, 0, 1)), glm::vec3(m * glm::vec4(h.x, -h.y, 0, 1))};
    PushQuad(worldVerts, c, V(s->color), 1);
  }
  DrawWorldBatch(current);
}

void GlRenderer::Impl::DrawParticles(Scene& scene) {
  for (ParticleSystem* ps : scene.All<ParticleSystem>()) {
    if (!Visible(*ps) || ps->particles().empty()) continue;
    const auto& st = ps->settings;
    for (const auto& p : ps->particles()) {
      const float t = std::clamp(p.age / std::max(p.life, 1e-4f), 0.0f, 1.0f);
      const float size = glm::mix(st.size, st.endSize, t) * 0.5f;
      const glm::vec4 color = glm::mix(V(st.startColor), V(st.endColor), t);
      const glm::vec3 r = cameraRight * size, u = cameraUp * size;
      const glm::vec3 c[4] = {p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u};
      PushQuad(worldVerts, c, color, st.additive ? 0.0f : 1.0f);
    }
  }
  if (worldVerts.empty()) return;
  if (!WorldPrograms()) return worldVerts.clear();
  glUseProgram(world);
  glUniformMatrix4fv(worldViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(worldTex, 0);
  DrawWorldBatch(textures->Soft().id);
}

// Draws the waiting quads in the order they were added, which is the painting order as there is no
// depth test. DrawUi must have bound the ui program and uiVao before.
void GlRenderer::Impl::FlushUi() {
  if (uiVerts.empty()) return;
  glBindTexture(GL_TEXTURE_2D, uiTexture);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts.size() * sizeof(UiVertex)), uiVerts.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts.size()));
  ++stats.drawCalls;
  uiVerts.clear();
}

void GlRenderer::Impl::UiQuad(const glm::mat4& m, glm::vec4 rect, glm::vec4 uv, const glm::vec4 colors[4],
                              glm::vec4 color2, float mode, GLuint texture) {
  // Every mode's output is scaled by the vertex alpha: a quad with none anywhere would
  // blend nothing, so it is skipped.
  if (uiAlpha <= 0 || (colors[0].a <= 0 && colors[1].a <= 0 && colors[2].a <= 0 && colors[3].a <= 0)) return;
  // A quad with another texture cannot join the waiting ones, so those are drawn first; quads that
  // follow with the same texture share a draw.
  if (texture != uiTexture) {
    FlushUi();
    uiTexture = texture;
  }
  // rect: x0, y0, x1, y1 (y up); uv: u0, v0 (top), u1, v1 (bottom). colors: TL, TR, BL, BR.
  const glm::vec2 p[4] = {glm::vec2(m * glm::vec4(rect.x, rect.w, 0, 1)), glm::vec2(m * glm::vec4(rect.z, rect.w, 0, 1)),
                          glm::vec2(m * glm::vec4(rect.x, rect.y, 0, 1)), glm::vec2(m * glm::vec4(rect.z, rect.y, 0, 1))};
  const glm::vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}};
  // A fading group (CanvasGroup) thins everything drawn under it.
  const glm::vec4 fade(1, 1, 1, uiAlpha);
  // The corners are numbered top-left, top-right, bottom-left, bottom-right, and the triangles are
  // 0, 2, 1 and 1, 2, 3.
  for (int i : {0, 2, 1, 1, 2, 3}) uiVerts.push_back({p[i], t[i], colors[i] * fade, color2 * fade, mode});
}

void GlRenderer::Impl::UiSprite(const glm::mat4& m, const SpriteTex& tex, glm::vec2 size, float fill, Color color) {
  const glm::vec4 c = V(color);
  const glm::vec4 colors[4] = {c, c, c, c};
  const float mode = tex.shaded ? 2.0f : 0.0f;
  const float x0 = -size.x * 0.5f, y0 = -size.y * 0.5f, y1 = size.y * 0.5f;
  // The fill keeps the left end fixed: a width of 200 filled to 0.25 runs from -100 to -50.
  const float w = size.x * fill;
  if (w <= 0 || size.y <= 0) return;
  // A sprite without a border is cut off rather than squeezed: at a fill of 0.25 it shows the left
  // quarter of its picture.
  if (tex.border <= 0) {
    UiQuad(m, {x0, y0, x0 + w, y1}, {0, 0, fill, 1}, colors, c, mode, tex.id);
    return;
  }
  // Nine slices; a filled bar keeps its rounded right end by shrinking the whole shape.
  const float b = std::min({kRoundedBorder, w * 0.5f, size.y * 0.5f});
  // At w = 60, with enough height, b is 30 instead of 45; the two inner positions then coincide,
  // and the loop skips the empty middle column.
  const float xs[4] = {x0, x0 + b, x0 + w - b, x0 + w};
  const float ys[4] = {y1, y1 - b, y0 + b, y0};  // top to bottom
  // The corners use their whole share of the texture even where b was reduced, so the rounding
  // shrinks and is not cut.
  const float ts[4] = {0, tex.border, 1 - tex.border, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0 || ys[j] - ys[j + 1] <= 0) continue;
      UiQuad(m, {xs[i], ys[j + 1], xs[i + 1], ys[j]}, {ts[i], ts[j], ts[i + 1], ts[j + 1]}, colors, c, mode, tex.id);
    }
}

void GlRenderer::Impl::UiText(const glm::mat4& m, const Text& t) {
  // Scaled text (a zoomed badge, a world canvas) is rasterised near the size it is shown
  // at, so it stays crisp when enlarged and does not alias when shrunk. The scale goes in
  // steps of a quarter octave, so a running scale tween makes a handful of sizes, not one
  // a frame.
  const float shown = std::sqrt(std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
  float step = 1;
  // Scales within 0.06 of 1 keep the normal size. Otherwise a scale of 1.3 has the log 0.379,
  // which rounds to 0.5 in quarters and gives the step 1.41.
  if (shown > 0 && std::abs(shown - 1) > 0.06f) step = std::exp2(std::round(std::log2(shown) * 4) / 4);
  const float pxScale = canvasScale * step;
  const float textScale = static_cast<float>(TheSettings().textScale);
  // Font size in real pixels: 40 units at a canvas scale of 0.5, with the other factors at 1, are
  // 20 pixels. The limits avoid unreadably small and excessively large pictures.
  const int px = std::clamp(static_cast<int>(std::lround(t.fontSize * textScale * pxScale)), 4, 512);
  const float outlineShare = t.outline > 0 && t.outlineColor.a > 0 ? t.outline : 0;
  const render::TextCache::Fitted fit = text.Fit(t.text, t.font, px, outlineShare, t.size * pxScale);
  const render::TextCache::Entry* e = text.Get(fit.text, t.font, fit.pixelSize, fit.outlinePx, t.align, frame);
  if (!e) return;
  // Back from pixels to canvas units, so that the matrix m can apply the shown scale once more:
  // 128 pixels at a pxScale of 0.5 are 256 units wide.
  float w = static_cast<float>(e->width) / pxScale, h = static_cast<float>(e->height) / pxScale;
  // Still too wide (rounding, a text that cannot be measured): shrink the picture.
  bool fitted = false;
  if (t.size.x > 0 && w > t.size.x) {
    const float k = t.size.x / w;
    w *= k, h *= k;
    fitted = true;
  }
  // The box is centred on the object. For a box of 200 and a text of 80, x0 is -100 on the left,
  // 20 on the right and -40 in the centre.
  float x0 = t.align == Align::Left ? -t.size.x * 0.5f : t.align == Align::Right ? t.size.x * 0.5f - w : -w * 0.5f;
  float y1 = h * 0.5f;
  // Unrotated, unscaled text lands on whole pixels so its texels map one to one.
  if (!fitted && m[0][1] == 0 && m[1][0] == 0 && std::abs(m[0][0] - 1) < 1e-4f && std::abs(m[1][1] - 1) < 1e-4f) {
    // The text's left edge in pixels, counted from the canvas's left side instead of its centre.
    // If it is 100.3 at a canvas scale of 0.5, x0 moves by -0.6 units to reach pixel 100.
    const float sx = (m[3][0] + x0 + kCanvasWidth * 0.5f) * canvasScale;
    const float sy = (m[3][1] + y1 + kCanvasHeight * 0.5f) * canvasScale;
    x0 += (std::round(sx) - sx) / canvasScale;
    y1 += (std::round(sy) - sy) / canvasScale;
  }
  const glm::vec4 c = V(t.color);
  glm::vec4 colors[4] = {c, c, c, c};
  if (t.gradient.enabled) {
    // The gradient multiplies the text colour corner by corner, so a white text shows it
    // unchanged.
    colors[0] *= V(t.gradient.topLeft);
    colors[1] *= V(t.gradient.topRight);
    colors[2] *= V(t.gradient.bottomLeft);
    colors[3] *= V(t.gradient.bottomRight);
  }
  UiQuad(m, {x0, y1 - h, x0 + w, y1}, {0, 0, 1, 1}, colors, V(t.outlineColor), 1.0f, e->texture);
}

// Draws an object and then its children, so that children lie on top. `press` is put in front of
// the object's world matrix; it carries the shrinking of pressed buttons above it or the placement
// of a world canvas.
void GlRenderer::Impl::DrawUiObject(GameObject& o, const glm::mat4& press) {
  if (!o.activeSelf()) return;
  const float outerAlpha = uiAlpha;
  // Nested groups multiply: 0.5 inside 0.5 leaves 0.25. The outer value is put back on the way out
  // so that siblings are not faded too.
  if (const CanvasGroup* g = o.Get<CanvasGroup>(); g && g->enabled()) uiAlpha *= g->alpha;
  if (uiAlpha <= 0) {
    uiAlpha = outerAlpha;
    return;
  }
  glm::mat4 childPress = press;
  for (auto& c : o.components())
    if (auto* b = dynamic_cast<Button*>(c.get()); b && b->enabled()) {
      const float s = PressScale(b->pressedAt, now);
      if (s != 1) {
        const glm::vec3 pivot = o.position();
        // Read from the right: move the button's position to the origin, scale, move it back. The
        // button thus shrinks in place, and its children with it, as they receive the same matrix.
        childPress = press * glm::translate(glm::mat4(1), pivot) * glm::scale(glm::mat4(1), glm::vec3(s, s, 1)) *
                     glm::translate(glm::mat4(1), -pivot);
      }
    }
  const glm::mat4 m = childPress * o.localToWorld();
  // Components paint in their stored order, a later one over an earlier one.
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<Image*>(c.get())) {
      UiSprite(m, textures->Sprite(img->sprite), img->size, img->filled ? img->fill() : 1.0f, img->color);
    } else if (auto* t = dynamic_cast<Text*>(c.get())) {
      UiText(m, *t);
    } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
      UiSprite(m, textures->Sprite(s->trackSprite), s->size, 1, s->trackColor);
      const float d = s->size.y * 1.5f;
      // The handle's centre runs from the track's left end to its right: with a width of 200 and a
      // value of 0.25 it sits at -50.
      const glm::mat4 hm = m * glm::translate(glm::mat4(1), glm::vec3(-s->size.x * 0.5f + s->value() * s->size.x, 0, 0));
      UiSprite(hm, textures->Sprite(s->handleSprite), {d, d}, 1, s->handleColor);
    }
  }
  // A nested canvas is a root of its own in DrawUi; following it here as well would draw it twice.
  for (auto& child : o.children())
    if (child && !child->Get<Canvas>()) DrawUiObject(*child, childPress);
  uiAlpha = outerAlpha;
}

void GlRenderer::Impl::DrawUi(Scene& scene) {
  // World-space canvases are projected to where their object stands and scaled by its
  // distance, facing the camera; they draw under the screen canvases, far ones first.
  struct WorldCanvas {
    Canvas* canvas;
    glm::mat4 base;
    float depth;
  };
  // Inside this method the name hides the member `world`, which is the shader program.
  std::vector<WorldCanvas> world;
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.All<Canvas>()) {
    if (!Visible(*c)) continue;
    if (!c->worldSpace) {
      canvases.push_back(c);
      continue;
    }
    if (!hasCamera) continue;
    GameObject& o = c->gameObject();
    const glm::vec4 clip = viewProj * glm::vec4(o.position(), 1);
    // At or behind the camera, dividing by w would mirror the canvas or blow it up.
    if (clip.w <= 0.01f) continue;
    // Clip coordinates become canvas units around the centre: x / w = 0.5 lies a quarter of the
    // canvas width to the right.
    const glm::vec2 at(clip.x / clip.w * kCanvasWidth * 0.5f, clip.y / clip.w * kCanvasHeight * 0.5f);
    // At the distance clip.w, half the canvas height spans tanHalfFov * clip.w world units. The
    // ratio turns world size into canvas units, so a canvas twice as far away appears half as
    // large.
    const float k = c->unitsPerPixel * kCanvasHeight * 0.5f / (tanHalfFov * clip.w);
    const glm::vec3 s = o.lossyScale();
    const glm::mat4 place = glm::translate(glm::mat4(1), glm::vec3(at, 0)) *
                            glm::scale(glm::mat4(1), glm::vec3(k * s.x, k * s.y, 1));
    // The inverse cancels the world matrix that DrawUiObject multiplies in, rotation included.
    // That leaves `place` for the canvas itself, while children keep their position relative to
    // it.
    world.push_back({c, place * glm::inverse(o.localToWorld()), clip.w});
  }
  if (canvases.empty() && world.empty()) return;
  // The stable sort leaves canvases of equal order as the scene lists them, so they do not change
  // places between frames.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::stable_sort(world.begin(), world.end(), [](const WorldCanvas& a, const WorldCanvas& b) { return a.depth > b.depth; });
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Expects colours already multiplied by their alpha, unlike the blending of transparent meshes.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui);
  const glm::mat4 proj = glm::ortho(-kCanvasWidth * 0.5f, kCanvasWidth * 0.5f, -kCanvasHeight * 0.5f, kCanvasHeight * 0.5f);
  glUniformMatrix4fv(uiProj, 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1i(uiTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao);
  // Nothing is waiting yet, so the first quad with a real texture sets this without causing a
  // draw.
  uiTexture = 0;
  for (auto& w : world) DrawUiObject(w.canvas->gameObject(), w.base);
  for (Canvas* c : canvases) DrawUiObject(c->gameObject(), glm::mat4(1));
  // Draws the last group, which no texture change has pushed out.
  FlushUi();
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// The installed hooks hold a pointer to this object and must be gone before it is.
GlRenderer::~GlRenderer() { Uninstall(); }

bool GlRenderer::Init(const RendererOptions& options, std::string& error) {
  impl_->opt = options;
  // A positive size is needed because SetupLit divides by it and the shadow texture is allocated
  // with it.
  impl_->opt.shadowMapSize = std::max(options.shadowMapSize, 64);
  return impl_->Init(error);
}

// Both hooks capture `this`, so the renderer must stay at its address until Uninstall.
void GlRenderer::Install() {
  Engine::Get().render = [this](Scene& s) { Render(s); };
  SetScreenCapturer([this] { return Capture(); });
  impl_->installed = true;
}

void GlRenderer::Uninstall() {
  // A renderer that was not installed leaves the hooks alone, as they may belong to another one.
  if (!impl_->installed) return;
  Engine::Get().render = nullptr;
  SetScreenCapturer(nullptr);
  impl_->installed = false;
}

const GlRenderer::Stats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::SetProfiling(bool on) { impl_->profiling = on; }

const char* GlRenderer::PassName(int pass) {
  static const char* const names[kPassCount] = {"shadow map", "opaque meshes", "transparent, sprites, particles",
                                                "resolve and edge blend", "UI"};
  return pass >= 0 && pass < kPassCount ? names[pass] : "?";
}

glm::ivec4 GlRenderer::Viewport(glm::ivec2 d) {
  // Widest 9:16 area that fits, centred; the rounding keeps it inside the drawable.
  int w = d.x, h = d.y;
  // A 1920x1080 drawable is too wide: w becomes 607.5 rounded to 608, and the area is 608x1080
  // with its left edge at 656. The 64-bit products avoid overflow.
  if (static_cast<int64_t>(w) * 16 > static_cast<int64_t>(h) * 9) w = static_cast<int>(std::lround(h * 9.0 / 16.0));
  else h = static_cast<int>(std::lround(w * 16.0 / 9.0));
  w = std::min(w, d.x), h = std::min(h, d.y);
  return {(d.x - w) / 2, (d.y - h) / 2, w, h};
}

void GlRenderer::Render(Scene& scene) {
  Impl& I = *impl_;
  ++I.frame;
  // Looking for dead meshes and trimming the text cache need not happen in each frame.
  if (I.frame % 120 == 0) {
    I.Sweep();
    I.text.Trim(I.frame);
  }
  if (I.frame == 2 && !I.drewWorld) I.WarmUp();
  I.RenderTo(scene, 0);
  // Set after drawing, because a resize inside RenderTo clears it. lastScene is only compared with
  // the engine's scene and not followed, so it may point to a scene that is gone.
  I.rendered = true;
  I.lastScene = &scene;
}

void GlRenderer::Impl::RenderTo(Scene& scene, GLuint target) {
  Impl& I = *this;
  const glm::vec2 screen = ScreenSize();
  const glm::ivec2 drawable(static_cast<int>(std::lround(screen.x)), static_cast<int>(std::lround(screen.y)));
  I.EnsureTargets(drawable);
  I.stats = {};
  I.now = Engine::Get().time().time;
  I.viewport = Viewport(I.size);
  I.canvasScale = CanvasScale(glm::vec2(I.size));
  const glm::ivec4 vp = I.viewport;

  Camera* cam = Camera::Main(scene);
  I.hasCamera = cam != nullptr;
  if (cam) I.tanHalfFov = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  Light* light = nullptr;
  for (Light* l : scene.All<Light>())
    if (Visible(*l)) {
      light = l;
      break;
    }
  std::vector<MeshRenderer*> opaque, transparent;
  for (MeshRenderer* mr : scene.All<MeshRenderer>())
    if (mr->mesh && mr->material && !mr->mesh->indices.empty() && Visible(*mr))
      (mr->material->transparent ? transparent : opaque).push_back(mr);

  if (I.profiling) {
    glFinish();
    I.passStart = std::chrono::steady_clock::now();
  }
  I.shadowsOn = false;
  if (cam && light && light->shadows) {
    std::vector<MeshRenderer*> all = opaque;
    I.ShadowPass(all, *light, *cam);
  }
  I.EndPass(kShadowPass);

  // A frame without a world (the splash) is its clear colour and the UI: drawn straight on
  // the target, it needs neither the scene target nor the resolve, whose programs a
  // software renderer would otherwise make machine code for before the first frame shown.
  const bool noWorld = opaque.empty() && transparent.empty() && scene.All<SpriteRenderer>().empty() &&
                       scene.All<ParticleSystem>().empty();
  glBindFramebuffer(GL_FRAMEBUFFER, noWorld ? target : I.sceneFbo);
  // A scaled scene target holds the 9:16 area alone.
  const bool scaled = !noWorld && I.sceneSize != I.size;
  const glm::ivec2 drawn = scaled ? I.sceneSize : I.size;
  glViewport(0, 0, drawn.x, drawn.y);
  glDisable(GL_SCISSOR_TEST);
  const glm::ivec4 sceneVp = scaled ? glm::ivec4(0, 0, I.sceneSize.x, I.sceneSize.y) : vp;
  const bool bars = !scaled && (vp.z != I.size.x || vp.w != I.size.y);
  if (bars) {
    glClearColor(kBarColor.r, kBarColor.g, kBarColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const Color clear = cam ? cam->clearColor : Color{0.45f, 0.75f, 0.95f, 1};
  if (bars) glEnable(GL_SCISSOR_TEST);
  glScissor(sceneVp.x, sceneVp.y, sceneVp.z, sceneVp.w);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(sceneVp.x, sceneVp.y, sceneVp.z, sceneVp.w);

  if (cam && !noWorld) {
    const GameObject& co = cam->gameObject();
    I.cameraPos = co.position();
    I.cameraUp = co.up();
    I.cameraRight = co.right();
    I.viewProj = cam->ViewProjection(static_cast<float>(vp.z) / static_cast<float>(std::max(vp.w, 1)));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed: outward faces wind clockwise on screen
    glDisable(GL_BLEND);
    I.SetupLit(light, *cam);
    for (MeshRenderer* mr : opaque) I.DrawMesh(*mr);
    I.EndPass(kOpaquePass);

    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (!transparent.empty()) {
      std::sort(transparent.begin(), transparent.end(), [&I](MeshRenderer* a, MeshRenderer* b) {
        return glm::length(a->gameObject().position() - I.cameraPos) > glm::length(b->gameObject().position() - I.cameraPos);
      });
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      for (MeshRenderer* mr : transparent) I.DrawMesh(*mr);
    }
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<SpriteRenderer*> sprites;
    for (SpriteRenderer* s : scene.All<SpriteRenderer>())
      if (Visible(*s)) sprites.push_back(s);
    I.DrawSprites(std::move(sprites));
    I.DrawParticles(scene);
    glDepthMask(GL_TRUE);
  }
  I.EndPass(kTransparentPass);

  // The UI goes on after the resolve, straight on the target: its sprites and glyphs carry
  // their own smooth edges, and drawing it single-sampled costs a quarter of the fill.
  const int sceneDraws = I.stats.drawCalls;
  if (!noWorld) I.Present(target);
  I.EndPass(kPresentPass);
  I.stats.drawCalls = sceneDraws;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp.x, vp.y, vp.z, vp.w);
  glViewport(vp.x, vp.y, vp.z, vp.w);
  I.DrawUi(scene);
  I.EndPass(kUiPass);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  I.stats.cachedTexts = I.text.size();
}

RgbImage GlRenderer::Capture() const {
  Impl& I = *impl_;
  // The window's buffer is gone after the swap, and no copy of it is kept each frame: the
  // scene as it stands (what the last frame showed, unless it changed since) is drawn
  // again into a capture target.
  Scene* scene = Engine::Get().scene();
  if (!I.rendered || !scene || scene != I.lastScene) return {};  // CaptureScreen makes this black
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  const Stats kept = I.stats;
  const glm::ivec2 s = glm::max(glm::ivec2(std::lround(ScreenSize().x), std::lround(ScreenSize().y)), glm::ivec2(1));
  GLuint fbo = 0, color = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  // The same format as the scene, because the resolve in Present asks for it. No depth buffer is
  // needed, as Present and the UI draw without a depth test.
  glRenderbufferStorage(GL_RENDERBUFFER, I.sceneFormat, s.x, s.y);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  I.RenderTo(*scene, fbo);
  RgbImage img{I.size.x, I.size.y, {}};
  std::vector<uint8_t> rgba(static_cast<size_t>(I.size.x) * I.size.y * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // RGBA bytes are a combination that ES also guarantees for reading; the alpha is dropped below.
  glReadPixels(0, 0, I.size.x, I.size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  // RenderTo replaced the statistics with those of the capture; the last shown frame's figures go
  // back.
  I.stats = kept;
  img.rgb.resize(static_cast<size_t>(I.size.x) * I.size.y * 3);
  for (int y = 0; y < I.size.y; ++y) {
    // GL returns the bottom row first and the image wants the top row first: at a height of 3, row
    // 0 is taken from row 2.
    const uint8_t* src = &rgba[static_cast<size_t>(I.size.y - 1 - y) * I.size.x * 4];
    uint8_t* dst = &img.rgb[static_cast<size_t>(y) * I.size.x * 3];
    for (int x = 0; x < I.size.x; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return img;
}

bool GlRenderer::lowQuality() const { return impl_->low; }

double GlRenderer::renderScale() const { return impl_->scale; }

double RenderScaleFor(const std::string& quality, double renderScale, bool softwareRenderer) {
  if (!LowFrame(quality, softwareRenderer)) return 1;
  if (renderScale > 0) return std::clamp(renderScale, kMinRenderScale, 1.0);
  return quality == "auto" && softwareRenderer ? kAutoRenderScale : 1;
}

bool IsSoftwareRenderer(const std::string& glRenderer) {
  std::string r = glRenderer;
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A part of the name is enough, since drivers add details around it. An empty name matches none
  // and counts as hardware.
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe"})
    if (r.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace vt
