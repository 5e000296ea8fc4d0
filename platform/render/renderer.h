#pragma once
// The OpenGL 3.3 renderer of a Scene (GLSL written to compile as ES 3.00 as well).
//
// Each frame, into a target the size of the drawable (ScreenSize()): 4x multisampled, or on
// low quality single-sampled (the `quality` setting; "auto" is low on a software renderer):
//   1. a shadow map from the scene's Light (sun along the light object's +z), fitted
//      around the shadow casters or, when they spread wider, the camera's view of y = 0:
//      a copy of the casters that stood still (drawn again when they or the light's
//      projection change), then the ones that moved within the last second
//   2. the main camera's view (left-handed: it looks along its +z, +y up) inside the
//      letterboxed 9:16 viewport; bars outside it in kBarColor
//   3. opaque meshes, then transparent meshes and sprites back to front, then particles
//   4. the scene straight into the default framebuffer in one pass: the multisample
//      resolve, or on low quality an edge-blending pass (anti-aliasing after the fact),
//      which also scales the scene up when it is drawn at a render scale below 1
//   5. every Canvas by sortOrder, its hierarchy depth-first, in canvas units, drawn on the
//      default framebuffer; the caller swaps.
// Text is drawn in the white-fill, dark-outline look; a Button's object (and what is
// below it) draws at about 0.93 of its size for a moment after its press.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/reflect.h"
#include "platform/render/capture.h"

namespace vt {

class Scene;

struct RendererOptions {
  std::string assetsDir;  // "" for AssetsDir()
  std::string quality;    // "auto", "low", "high"; "" for the `quality` setting
  int samples = 4;        // high quality
  int shadowMapSize = 1024;
  int lowShadowMapSize = 1024;  // low quality: one filtered tap on a map at most this size
  double renderScale = -1;      // -1 for the `renderScale` setting; else as it (0 automatic)
  // Frames a shadow caster holds its pose before its shadow is kept between frames; 0 keeps
  // none (every caster drawn each frame).
  int stillAfterFrames = 60;
};

// The share of the window's resolution the 3D scene is drawn at, for a `quality` and a
// `renderScale` setting (0 automatic, else 0.5 to 1) on a software renderer or not: the
// setting on the low-quality frame, automatic being kAutoRenderScale when "auto" quality
// picked low for a software renderer; always 1 on the high frame.
double RenderScaleFor(const std::string& quality, double renderScale, bool softwareRenderer);

// Whether a GL_RENDERER string names a software rasteriser (llvmpipe, softpipe, ...).
bool IsSoftwareRenderer(const std::string& glRenderer);

class GlRenderer {
 public:
  static constexpr Color kBarColor{0, 0, 0, 1};

  GlRenderer();
  ~GlRenderer();  // needs the GL context still current
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Needs a current OpenGL 3.3 core context. Compiles the UI's shaders (the world's wait for
  // their first draw) and finds the fonts;
  // false with `error` saying what is missing.
  bool Init(const RendererOptions& options, std::string& error);
  void Render(Scene& scene);
  // Makes this the renderer of Engine::Get().render and the source of CaptureScreen.
  void Install();
  void Uninstall();
  // The last rendered frame, drawn again off screen from the scene as it stands (black of
  // ScreenSize() before the first frame of the current scene).
  RgbImage Capture() const;
  bool lowQuality() const;
  double renderScale() const;

  // The 9:16 area inside a drawable, as x, y (from the bottom left), width, height.
  static glm::ivec4 Viewport(glm::ivec2 drawable);

  // The passes of a frame, in order.
  enum Pass { kShadowPass, kOpaquePass, kTransparentPass, kPresentPass, kUiPass, kPassCount };
  static const char* PassName(int pass);
  struct Stats {
    int drawCalls = 0;
    int meshes = 0;
    int stillShadowDraws = 0;  // 1 in a frame that drew the still casters' shadow map again
    int movingCasters = 0;     // shadow casters drawn this frame on top of the still ones'
    int keptCasters = 0;       // still casters whose shadow came from the kept map this frame
    size_t cachedTexts = 0;
    double passMs[kPassCount] = {};  // with profiling only
  };
  const Stats& stats() const;
  // For benchmarks only: a finish at each pass boundary, timed into stats().passMs. It
  // stalls the pipeline, so frames in this mode are slower than without.
  void SetProfiling(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vt
