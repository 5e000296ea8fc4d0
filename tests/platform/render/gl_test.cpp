// Drawing through the real window and renderer (run under Xvfb with Mesa).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render_components.h"
#include "platform/engine/ui.h"
#include "platform/render/capture.h"
#include "platform/render/meshes.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"
#include "platform/render/text.h"
#include "platform/render/textures.h"
#include "tests/common/test_window.h"

namespace vt {
namespace {

const Color kSky = Color::FromBytes(100, 180, 240);
const glm::vec2 kImageAt{0, 700}, kImageSize{400, 120};
const glm::vec2 kTextAt{0, -700};

struct Rgb {
  int r, g, b;
};

Rgb At(const RgbImage& img, int x, int y) {
  const uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
  return {p[0], p[1], p[2]};
}

bool Near(Rgb a, Color c, int tolerance = 6) {
  return std::abs(a.r - c.r * 255) <= tolerance && std::abs(a.g - c.g * 255) <= tolerance &&
         std::abs(a.b - c.b * 255) <= tolerance;
}

Rgb AtCanvas(const RgbImage& img, glm::vec2 canvas) {
  const glm::vec2 p = CanvasToScreen(canvas, {img.width, img.height});
  return At(img, static_cast<int>(p.x), static_cast<int>(p.y));
}

void BuildTestScene(Scene& s) {
  GameObject& cam = s.Create("Camera");
  cam.SetLocalPosition({0, 0, -6});
  cam.Add<Camera>().clearColor = kSky;
  GameObject& sun = s.Create("Sun");
  sun.SetLocalEuler({30, 20, 0});
  sun.Add<Light>();
  GameObject& box = s.Create("Box");
  auto& mr = box.Add<MeshRenderer>();
  mr.mesh = meshes::Box({1.5f, 1.5f, 1.5f});
  mr.material = MakeMaterial("red", {1, 0, 0, 1});

  GameObject& canvas = s.Create("Canvas");
  canvas.Add<Canvas>();
  GameObject& image = s.Create("Image", &canvas);
  image.SetLocalPosition({kImageAt, 0});
  auto& img = image.Add<Image>();
  img.sprite = "ui/rounded";
  img.size = kImageSize;
  img.color = Color::FromBytes(40, 90, 255);
  image.Add<Button>().size = kImageSize;
  GameObject& label = s.Create("Label", &canvas);
  label.SetLocalPosition({kTextAt, 0});
  auto& text = label.Add<Text>();
  text.text = "Hello";
  text.fontSize = 100;
  text.size = {700, 160};
}

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = test::OpenTestWindow(540, 900, "render-test", BuildTestScene).release(); }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(desktop_, nullptr);
    Engine::Get().UnloadScene();
    Engine::Get().LoadScene("render-test");
  }
  static RgbImage Frame(int width, int height) {
    SDL_SetWindowSize(desktop_->window(), width, height);
    for (int i = 0; i < 3; ++i) desktop_->Step(1.0 / 60.0);
    return CaptureScreen();
  }
  static Desktop* desktop_;
};
Desktop* RenderTest::desktop_ = nullptr;

struct SizeCase {
  const char* name;
  int width, height;
};

class RenderSizes : public RenderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RenderSizes, BoxInTheMiddleAndBarsOutsideTheNineBySixteenArea) {
  const SizeCase& c = GetParam();
  const RgbImage img = Frame(c.width, c.height);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(desktop_->window(), &dw, &dh);
  ASSERT_EQ(img.width, dw);
  ASSERT_EQ(img.height, dh);
  ASSERT_EQ(img.width, c.width);  // Xvfb has no scaling: points are pixels

  const Rgb centre = At(img, dw / 2, dh / 2);
  EXPECT_GT(centre.r, 120);
  EXPECT_LT(centre.g, 40);
  EXPECT_LT(centre.b, 40);

  const glm::ivec4 vp = GlRenderer::Viewport({dw, dh});
  EXPECT_NEAR(static_cast<double>(vp.z) / vp.w, 9.0 / 16.0, 1.5 / vp.w);
  const Color bar = GlRenderer::kBarColor;
  if (vp.x > 0) {
    EXPECT_TRUE(Near(At(img, vp.x / 2, dh / 2), bar));
    EXPECT_TRUE(Near(At(img, dw - 1 - vp.x / 2, dh / 2), bar));
    EXPECT_TRUE(Near(At(img, vp.x + 3, dh / 2), kSky));
    EXPECT_TRUE(Near(At(img, vp.x + vp.z - 4, dh / 2), kSky));
  }
  if (vp.y > 0) {
    EXPECT_TRUE(Near(At(img, dw / 2, vp.y / 2), bar));
    EXPECT_TRUE(Near(At(img, dw / 2, dh - 1 - vp.y / 2), bar));
    EXPECT_TRUE(Near(At(img, 3, vp.y + 3), kSky));
  }
  if (vp.x == 0 && vp.y == 0) {
    EXPECT_TRUE(Near(At(img, 2, 2), kSky));
  }

  const Rgb image = AtCanvas(img, kImageAt);
  EXPECT_GT(image.b, image.r + 80) << "the blue image is missing";
}

INSTANTIATE_TEST_SUITE_P(Windows, RenderSizes,
                         ::testing::Values(SizeCase{"Portrait", 540, 960}, SizeCase{"Landscape", 800, 600},
                                           SizeCase{"Tall", 500, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts white fill and dark outline pixels around the label.
std::pair<int, int> TextPixels(const RgbImage& img) {
  int white = 0, dark = 0;
  const glm::vec2 a = CanvasToScreen(kTextAt - glm::vec2(350, 80), {img.width, img.height});
  const glm::vec2 b = CanvasToScreen(kTextAt + glm::vec2(350, 80), {img.width, img.height});
  for (int y = static_cast<int>(b.y); y < static_cast<int>(a.y); ++y)
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
      const Rgb p = At(img, x, y);
      if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
      if (p.r < 70 && p.g < 70 && p.b < 70) ++dark;
    }
  return {white, dark};
}

TEST_F(RenderTest, TextDrawsWhiteFillInADarkOutline) {
  const auto [white, dark] = TextPixels(Frame(540, 960));
  EXPECT_GT(white, 300);
  EXPECT_GT(dark, 300);

  Engine::Get().scene()->Find("Label")->Get<Text>()->text = "";
  const auto [whiteAfter, darkAfter] = TextPixels(Frame(540, 960));
  EXPECT_EQ(whiteAfter, 0);
  EXPECT_EQ(darkAfter, 0);
}

TEST_F(RenderTest, PressedButtonDrawsSmallerWithoutTouchingItsScale) {
  // Just inside the image's right end: covered at rest, sky while pressed.
  const glm::vec2 probe = kImageAt + glm::vec2(kImageSize.x * 0.5f - 8, 0);
  const RgbImage rest = Frame(540, 960);
  EXPECT_FALSE(Near(AtCanvas(rest, probe), kSky, 20));

  GameObject* image = Engine::Get().scene()->Find("Image");
  image->Get<Button>()->pressedAt = Engine::Get().time().time - 0.05;  // deep in the press
  desktop_->Step(1.0 / 60.0);
  const RgbImage pressed = CaptureScreen();
  EXPECT_TRUE(Near(AtCanvas(pressed, probe), kSky, 20));
  EXPECT_EQ(image->localScale(), glm::vec3(1));
}

TEST_F(RenderTest, ShadersAlsoCompileAsGlslEs300) {
  if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility")) GTEST_SKIP() << "the driver has no ES 3.0 shaders";
  for (auto kind : {render::ShaderKind::Lit, render::ShaderKind::Shadow, render::ShaderKind::World, render::ShaderKind::Ui,
                    render::ShaderKind::Post})
    for (int taps : {2, 4}) {
      std::string log;
      const GLuint p = render::BuildProgram(kind, true, log, taps);
      EXPECT_NE(p, 0u) << log;
      glDeleteProgram(p);
    }
}

// A first frame with no world in it (the game's splash) leaves the world's shaders to the
// second, which draws a small scene under its own frame; a first frame that drew the
// world has nothing to prepare. Either way the frame shows what it should.
TEST_F(RenderTest, TheSecondFrameCompilesWhatAFirstFrameWithoutAWorldLeft) {
  log::SetRecording(true);
  Engine::Get().RegisterScene("ui-only", [](Scene& s) {
    s.Create("Camera").Add<Camera>().clearColor = kSky;
    GameObject& canvas = s.Create("Canvas");
    canvas.Add<Canvas>();
    s.Create("Panel", &canvas).Add<Image>().sprite = "ui/rounded";
  });
  for (const char* scene : {"ui-only", "render-test"}) {
    SCOPED_TRACE(scene);
    GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init({}, error)) << error;
    renderer.Install();
    Engine::Get().UnloadScene();
    Engine::Get().LoadScene(scene);
    log::ClearRecorded();
    for (int i = 0; i < 3; ++i) desktop_->Step(1.0 / 60.0);
    bool prepared = false;
    for (const std::string& line : log::Recorded()) prepared = prepared || line.find("render: shaders") != std::string::npos;
    EXPECT_EQ(prepared, std::string(scene) == "ui-only");
    EXPECT_TRUE(Near(At(CaptureScreen(), 2, 2), kSky));
    renderer.Uninstall();
  }
  desktop_->renderer()->Install();
}

// The window's back buffer as the renderer left it, before any swap.
std::vector<uint8_t> BackBuffer() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const glm::ivec2 s(std::lround(ScreenSize().x), std::lround(ScreenSize().y));
  std::vector<uint8_t> px(static_cast<size_t>(s.x) * s.y * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// A fresh renderer compiles the world's programs at their first draw: its very first
// frame of a world (a lit box and its shadow, a sprite) is the frame it draws
// once everything is compiled.
TEST_F(RenderTest, TheFirstFrameOfAWorldDrawsItAllBeforeItsProgramsWereMade) {
  Engine::Get().RegisterScene("sprite-test", [](Scene& s) {
    GameObject& cam = s.Create("Camera");
    cam.SetLocalPosition({0, 0, -6});
    cam.Add<Camera>().clearColor = kSky;
    GameObject& sprite = s.Create("Sprite");
    auto& sr = sprite.Add<SpriteRenderer>();
    sr.sprite = "ui/circle";
    sr.size = {3, 3};
    sr.color = Color::FromBytes(250, 200, 40);
  });
  for (const char* scene : {"render-test", "sprite-test"}) {
    SCOPED_TRACE(scene);
    GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init({}, error)) << error;
    Engine::Get().UnloadScene();
    Engine::Get().LoadScene(scene);
    Scene& s = *Engine::Get().scene();
    renderer.Render(s);
    const std::vector<uint8_t> first = BackBuffer();
    for (int i = 0; i < 3; ++i) renderer.Render(s);
    const std::vector<uint8_t> later = BackBuffer();
    ASSERT_EQ(first.size(), later.size());
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); ++i) differ += first[i] != later[i];
    EXPECT_EQ(differ, 0u) << "of " << first.size() << " channels";
    // And the world is there: the middle of the frame is not the sky.
    const size_t mid = (static_cast<size_t>(ScreenSize().y / 2) * static_cast<size_t>(ScreenSize().x) +
                        static_cast<size_t>(ScreenSize().x / 2)) * 4;
    EXPECT_FALSE(Near({later[mid], later[mid + 1], later[mid + 2]}, kSky)) << "nothing drawn in the middle";
  }
  desktop_->renderer()->Install();
}

// Rows across the tilted box's left edge that hold a pixel between box and sky: a blended
// edge, not a staircase.
double SmoothEdgeShare(const RgbImage& img) {
  int rows = 0, smooth = 0;
  for (int y = img.height * 2 / 5; y < img.height * 3 / 5; ++y) {
    int x = 0;
    while (x < img.width / 2 && Near(At(img, x, y), kSky, 3)) ++x;
    if (x == 0 || x >= img.width / 2) continue;
    ++rows;
    // The first pixel off the sky: blended when it is still well short of the box's red.
    const Rgb p = At(img, x, y), inside = At(img, x + 4, y);
    if (std::abs(p.r - inside.r) + std::abs(p.g - inside.g) + std::abs(p.b - inside.b) > 24) ++smooth;
  }
  return rows > 20 ? static_cast<double>(smooth) / rows : 0;
}

// Both qualities draw the same frame, each with smooth edges: high through the
// multisample resolve, low through its edge-blend pass (what a software renderer gets).
TEST_F(RenderTest, LowAndHighQualityShowTheSameFrameWithSmoothEdges) {
  Engine::Get().scene()->Find("Box")->SetLocalEuler({0, 0, 27});
  std::map<std::string, RgbImage> shots;
  for (const char* quality : {"low", "high"}) {
    GlRenderer renderer;
    RendererOptions options;
    options.quality = quality;
    std::string error;
    ASSERT_TRUE(renderer.Init(options, error)) << error;
    EXPECT_EQ(renderer.lowQuality(), std::string(quality) == "low");
    renderer.Install();
    shots[quality] = Frame(540, 960);
    renderer.Uninstall();
  }
  desktop_->renderer()->Install();
  const RgbImage &low = shots["low"], &high = shots["high"];
  ASSERT_EQ(low.rgb.size(), high.rgb.size());
  EXPECT_GT(SmoothEdgeShare(high), 0.6);
  EXPECT_GT(SmoothEdgeShare(low), 0.6);
  double diff = 0;
  for (size_t i = 0; i < low.rgb.size(); ++i) diff += std::abs(low.rgb[i] - high.rgb[i]);
  EXPECT_LT(diff / static_cast<double>(low.rgb.size()), 2.0) << "the two qualities look different";
}

// Pixels of a canvas rectangle (centre, size) that differ between two frames.
int Differing(const RgbImage& a, const RgbImage& b, glm::vec2 centre, glm::vec2 size) {
  const glm::vec2 lo = CanvasToScreen(centre + glm::vec2(-size.x, size.y) * 0.5f, {a.width, a.height});
  const glm::vec2 hi = CanvasToScreen(centre + glm::vec2(size.x, -size.y) * 0.5f, {a.width, a.height});
  int n = 0;
  for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(a.height, static_cast<int>(hi.y)); ++y)
    for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(a.width, static_cast<int>(hi.x)); ++x) {
      const Rgb p = At(a, x, y), q = At(b, x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

// At a render scale the 3D scene is drawn smaller and scaled up, while the UI stays at the
// window's resolution: over the flat sky the image and the label are the very pixels of
// the whole-resolution frame, and the bars stay bars.
TEST_F(RenderTest, AtARenderScaleTheSceneIsSmallerAndTheUiWhole) {
  Engine::Get().scene()->Find("Box")->SetLocalEuler({0, 0, 27});
  for (const SizeCase& size : {SizeCase{"Portrait", 540, 960}, SizeCase{"Landscape", 800, 600}}) {
    SCOPED_TRACE(size.name);
    std::map<double, RgbImage> shots;
    for (double scale : {1.0, 0.5}) {
      GlRenderer renderer;
      RendererOptions options;
      options.quality = "low";
      options.renderScale = scale;
      std::string error;
      ASSERT_TRUE(renderer.Init(options, error)) << error;
      EXPECT_EQ(renderer.renderScale(), scale);
      renderer.Install();
      shots[scale] = Frame(size.width, size.height);
      renderer.Uninstall();
    }
    const RgbImage &whole = shots[1.0], &half = shots[0.5];
    ASSERT_EQ(whole.rgb.size(), half.rgb.size());
    EXPECT_EQ(Differing(whole, half, kImageAt, kImageSize + glm::vec2(20)), 0) << "the image is not drawn whole";
    EXPECT_EQ(Differing(whole, half, kTextAt, {720, 180}), 0) << "the label is not drawn whole";
    EXPECT_GT(Differing(whole, half, {0, 0}, {1080, 1100}), 500) << "the box is drawn at the window's resolution";
    const Rgb centre = At(half, half.width / 2, half.height / 2);
    EXPECT_GT(centre.r, 120) << "the box is missing";
    const glm::ivec4 vp = GlRenderer::Viewport({half.width, half.height});
    if (vp.x > 0) {
      EXPECT_TRUE(Near(At(half, vp.x / 2, half.height / 2), GlRenderer::kBarColor));
      EXPECT_TRUE(Near(At(half, vp.x + 3, half.height / 2), kSky));
    }
  }
  desktop_->renderer()->Install();
}

// The shadow of what stands still is kept between frames; whatever changes in it (a wall
// that moves, turns, changes its mesh or stops casting, a new wall, the sun) shows at
// once and after it settles again, as a renderer without that history draws it.
TEST_F(RenderTest, TheKeptShadowOfTheArenaFollowsEveryChangeToIt) {
  Engine::Get().RegisterScene("shadow-arena", [](Scene& s) {
    GameObject& cam = s.Create("Camera");
    cam.SetLocalPosition({0, 8, -8});
    cam.SetLocalEuler({45, 0, 0});
    cam.Add<Camera>().clearColor = kSky;
    s.Create("Sun").Add<Light>().gameObject().SetLocalEuler({50, 30, 0});
    auto add = [&s](const char* name, MeshRef mesh, glm::vec3 at, Color c) {
      GameObject& o = s.Create(name);
      o.SetLocalPosition(at);
      auto& mr = o.Add<MeshRenderer>();
      mr.mesh = std::move(mesh);
      mr.material = MakeMaterial(name, c);
    };
    add("Floor", meshes::Plane(60, 60), {0, 0, 0}, {0.6f, 0.8f, 0.5f, 1});  // wide: the map follows the camera
    add("Wall", meshes::Box({3, 1.5f, 0.5f}), {-2, 0.75f, 1}, {0.8f, 0.5f, 0.3f, 1});
    add("Tank", meshes::Box({1, 1, 1}), {2, 0.5f, -1}, {0.2f, 0.4f, 0.9f, 1});
  });
  SDL_SetWindowSize(desktop_->window(), 180, 320);
  desktop_->Step(1.0 / 60.0);
  auto wall = [] { return Engine::Get().scene()->Find("Wall"); };
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"the wall moves", [&] { wall()->SetLocalPosition({-1, 0.75f, 2}); }},
      {"the wall turns", [&] { wall()->SetLocalEuler({0, 40, 0}); }},
      {"the wall gets another mesh", [&] { wall()->Get<MeshRenderer>()->mesh = meshes::Box({5, 3, 0.5f}); }},
      {"the wall's mesh grows in place",
       [&] {
         Mesh& m = *wall()->Get<MeshRenderer>()->mesh;
         for (Vertex& v : m.vertices) v.position *= 2.0f;
         ++m.version;
       }},
      {"the wall stops casting", [&] { wall()->Get<MeshRenderer>()->castShadow = false; }},
      {"the wall is switched off", [&] { wall()->SetActive(false); }},
      {"a second wall", [&] {
         GameObject& o = Engine::Get().scene()->Create("Wall2");
         o.SetLocalPosition({1, 1, 3});
         auto& mr = o.Add<MeshRenderer>();
         mr.mesh = meshes::Box({4, 2, 0.5f});
         mr.material = MakeMaterial("wall2", {0.5f, 0.5f, 0.5f, 1});
       }},
      {"the sun turns", [&] { Engine::Get().scene()->Find("Sun")->SetLocalEuler({60, -20, 0}); }},
  };
  // One renderer keeps the still shadow after a few frames, through every case; the other
  // keeps none and draws what the first should show.
  GlRenderer kept, plain;
  RendererOptions keep, none;
  keep.stillAfterFrames = 5;
  none.stillAfterFrames = 0;
  std::string error;
  ASSERT_TRUE(kept.Init(keep, error)) << error;
  ASSERT_TRUE(plain.Init(none, error)) << error;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Get().UnloadScene();
    Engine::Get().LoadScene("shadow-arena");
    Scene& scene = *Engine::Get().scene();
    GameObject& tank = *scene.Find("Tank");
    int step = 0;
    auto frames = [&](int n) {
      kept.Install();
      for (int i = 0; i < n; ++i) {
        tank.SetLocalPosition({2, 0.5f, -1 + 0.01f * static_cast<float>(++step)});
        kept.Render(scene);
      }
      return CaptureScreen();
    };
    auto want = [&] {
      plain.Install();
      plain.Render(scene);
      return CaptureScreen();
    };
    frames(8);
    ASSERT_GT(kept.stats().keptCasters, 0) << "the arena's shadow is not kept";
    EXPECT_EQ(kept.stats().movingCasters, 1);
    c.change();
    for (int settle : {2, 8}) {
      SCOPED_TRACE(settle);
      const RgbImage now = frames(settle), drawn = want();
      ASSERT_EQ(now.rgb.size(), drawn.rgb.size());
      EXPECT_EQ(Differing(now, drawn, {0, 0}, {kCanvasWidth, kCanvasHeight}), 0);
    }
  }
  kept.Uninstall();
  plain.Uninstall();
  desktop_->renderer()->Install();
}

// The menu's labels outlast a long match of changing clock and damage texts, so the
// reload after it does not render them again; the changing texts stay bounded.
TEST_F(RenderTest, TextsKeepTheirTexturesThroughAMatchOfChangingTexts) {
  render::TextCache cache;
  std::string error;
  ASSERT_TRUE(cache.Init(error)) << error;
  int64_t frame = 0;
  auto menu = [&] {
    for (const char* label : {"PLAY", "SHOP", "OPTIONS"}) ASSERT_NE(cache.Get(label, Font::Title, 40, 4, Align::Center, frame), nullptr);
  };
  menu();
  cache.Trim(frame);
  const size_t menuTexts = cache.rendered();
  // A 75 s match at 60 frames a second: the clock and a damage number change now and then.
  for (frame = 1; frame <= 75 * 60; ++frame) {
    cache.Get(std::to_string(60 - frame / 75), Font::Numbers, 64, 4, Align::Center, frame);
    cache.Get("-" + std::to_string(frame / 20 % 150), Font::Numbers, 32, 3, Align::Center, frame);
    cache.Trim(frame);
  }
  const size_t before = cache.rendered();
  menu();
  EXPECT_EQ(cache.rendered(), before) << "the menu's labels were rendered again after the match";
  EXPECT_EQ(menuTexts, 3u);
  // Endless new texts stay within the cap; unused ones go after two minutes.
  for (int i = 0; i < 3000; ++i, ++frame) {
    cache.Get("x" + std::to_string(i), Font::Numbers, 32, 3, Align::Center, frame);
    cache.Trim(frame);
  }
  EXPECT_LE(cache.size(), render::TextCache::kMaxTexts);
  frame += 2 * 60 * 60 + 1;
  cache.Trim(frame);
  EXPECT_EQ(cache.size(), 0u);
}

// A frame with only the UI over the camera's colour goes straight to the window, without
// the scene target and its resolve: it looks as it does through them (here forced by a
// sprite behind the camera), bars included.
TEST_F(RenderTest, AFrameWithoutAWorldLooksAsThroughTheSceneTarget) {
  const auto build = [](bool hiddenSprite) {
    return [hiddenSprite](Scene& s) {
      s.Create("Camera").Add<Camera>().clearColor = kSky;
      if (hiddenSprite) {
        GameObject& behind = s.Create("Behind");
        behind.SetLocalPosition({0, 0, -50});
        behind.Add<SpriteRenderer>().sprite = "ui/circle";
      }
      GameObject& canvas = s.Create("Canvas");
      canvas.Add<Canvas>();
      GameObject& panel = s.Create("Panel", &canvas);
      auto& img = panel.Add<Image>();
      img.sprite = "ui/rounded";
      img.size = kImageSize;
      img.color = Color::FromBytes(40, 90, 255);
      auto& label = s.Create("Label", &canvas).Add<Text>();
      label.text = "Hello";
      label.fontSize = 100;
      label.size = {700, 160};
    };
  };
  Engine::Get().RegisterScene("ui-alone", build(false));
  Engine::Get().RegisterScene("ui-over-world", build(true));
  for (glm::ivec2 size : {glm::ivec2(540, 900), glm::ivec2(700, 900)}) {
    SCOPED_TRACE(size.x);
    SDL_SetWindowSize(desktop_->window(), size.x, size.y);
    std::vector<uint8_t> frames[2];
    for (int k = 0; k < 2; ++k) {
      Engine::Get().UnloadScene();
      Engine::Get().LoadScene(k == 0 ? "ui-alone" : "ui-over-world");
      desktop_->Step(1.0 / 60.0);  // takes the window's size
      desktop_->renderer()->Render(*Engine::Get().scene());
      frames[k] = BackBuffer();
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    size_t differ = 0;
    // The edge blend softens the bars' edge (a column each side of it) in the scene
    // target; the direct frame keeps it sharp.
    const int width = static_cast<int>(std::lround(ScreenSize().x));
    const glm::ivec4 vp = GlRenderer::Viewport({width, static_cast<int>(std::lround(ScreenSize().y))});
    const auto barEdge = [&](int x) { return vp.x > 0 && (std::abs(x - vp.x) <= 1 || std::abs(x - (vp.x + vp.z)) <= 1); };
    for (size_t i = 0; i < frames[0].size(); ++i)
      differ += frames[0][i] != frames[1][i] && !barEdge(static_cast<int>(i / 4 % static_cast<size_t>(width)));
    EXPECT_EQ(differ, 0u) << "of " << frames[0].size() << " channels";
  }
}

// The texture of a text, read back as its two channels.
std::vector<uint8_t> TextPixels(const render::TextCache::Entry& e) {
  std::vector<uint8_t> px(static_cast<size_t>(e.width) * e.height * 2);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Font faces (one per size and outline) unused for a while are closed; what they drew
// stays, a size needed again is opened again and draws and measures as before.
TEST_F(RenderTest, FontFacesUnusedForAWhileAreClosedAndOpenedAgainAsBefore) {
  render::TextCache cache, fresh;
  std::string error;
  ASSERT_TRUE(cache.Init(error)) << error;
  ASSERT_TRUE(fresh.Init(error)) << error;
  int64_t frame = 1;
  const auto* play = cache.Get("PLAY", Font::Title, 40, 4, Align::Center, frame);
  ASSERT_NE(play, nullptr);
  const GLuint playTexture = play->texture;
  const glm::ivec2 measured = cache.Measure("SHOP 12", Font::Numbers, 52, 3);
  ASSERT_GT(cache.openFaces(), 0u);
  frame += render::TextCache::kFaceKeepFrames + 1;
  cache.Trim(frame);
  EXPECT_EQ(cache.openFaces(), 0u);
  const size_t rendered = cache.rendered();
  play = cache.Get("PLAY", Font::Title, 40, 4, Align::Center, frame);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->texture, playTexture);
  EXPECT_EQ(cache.rendered(), rendered) << "a kept text was rendered again";
  struct Case {
    const char* text;
    Font font;
    int px, outline;
  };
  for (const Case& c : {Case{"SHOP", Font::Title, 40, 4}, Case{"SHOP 12", Font::Numbers, 52, 3},
                        Case{"Ñandú", Font::Title, 40, 0}}) {
    SCOPED_TRACE(c.text);
    const auto* again = cache.Get(c.text, c.font, c.px, c.outline, Align::Center, frame);
    const auto* reference = fresh.Get(c.text, c.font, c.px, c.outline, Align::Center, frame);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(glm::ivec2(again->width, again->height), glm::ivec2(reference->width, reference->height));
    EXPECT_EQ(TextPixels(*again), TextPixels(*reference));
  }
  EXPECT_EQ(cache.Measure("SHOP 12", Font::Numbers, 52, 3), measured);
}

// Material textures carry every mip level down to 1 x 1 (one missing leaves the texture
// incomplete, drawn black), each the 2 x 2 average of the one above.
TEST_F(RenderTest, MaterialTexturesHaveEveryMipLevelAsTheAverageOfTheOneAbove) {
  render::TextureStore store(VT_SOURCE_ASSETS);
  for (const char* name : {"arena_crate", "arena_conveyor", "skin_dots"}) {
    SCOPED_TRACE(name);
    const GLuint id = store.Material(name);
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    auto sizeOf = [](int level) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      return glm::ivec2(w, h);
    };
    auto pixels = [&](int level) {
      const glm::ivec2 s = sizeOf(level);
      std::vector<uint8_t> px(static_cast<size_t>(s.x) * s.y * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      return px;
    };
    int level = 0;
    for (; sizeOf(level) != glm::ivec2(1, 1); ++level) {
      const glm::ivec2 above = sizeOf(level), below = sizeOf(level + 1);
      ASSERT_EQ(below, glm::max(above / 2, glm::ivec2(1))) << "level " << level + 1;
      const auto a = pixels(level), b = pixels(level + 1);
      int worst = 0;
      for (int y = 0; y < below.y; ++y)
        for (int x = 0; x < below.x; ++x)
          for (int c = 0; c < 4; ++c) {
            auto at = [&](int px, int py) {
              return a[(static_cast<size_t>(std::min(py, above.y - 1)) * above.x + std::min(px, above.x - 1)) * 4 + c];
            };
            const int mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
            worst = std::max(worst, std::abs(b[(static_cast<size_t>(y) * below.x + x) * 4 + c] - mean));
          }
      EXPECT_LE(worst, 1) << "level " << level + 1;
    }
    EXPECT_GE(level, 6);
  }
}

}  // namespace
}  // namespace vt
