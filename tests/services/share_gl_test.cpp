// Sharing through the real window (run under Xvfb with Mesa): the picture read back from
// "Vortank.png" is the frame as displayed, right way up, at the drawable's exact size.
#include <SDL2/SDL.h>

#include "platform/desktop/desktop.h"
#include "platform/engine/render_components.h"
#include "platform/render/meshes.h"
#include "platform/render/renderer.h"
#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"
#include "tests/common/test_window.h"
#include "tests/services/share_fixture.h"

namespace vt {
namespace {

// Drives the share and review flows through one real window that the whole suite shares. Each case
// starts from a freshly loaded scene, installs the service it needs, starts a flow and steps
// frames until the flow has had time to act. Results are then read from the recorder, the log, the
// overlay or the written PNG.
const Color kSky = Color::FromBytes(100, 180, 240);
const Color kTop = Color::FromBytes(250, 40, 40);

void BuildScene(Scene& s) {
  s.Create("Camera").Add<Camera>().clearColor = kSky;
  s.Create("Sun").Add<Light>();
  // A red band across the top of the canvas tells up from down in the picture.
  GameObject& canvas = s.Create("Canvas");
  canvas.Add<Canvas>();
  GameObject& band = s.Create("band", &canvas);
  // Centre 860 and height 200 span 760 to 960, which is the top edge of a 1920-high canvas with
  // its origin in the middle.
  band.SetLocalPosition({0, 860, 0});
  auto& img = band.Add<Image>();
  img.size = {1080, 200};
  img.color = kTop;
  s.Create("panelStart").Add<test::Sharer>();
}

class ShareWindow : public test::TempFolders {
 protected:
  // The raw pointer takes ownership from the smart pointer, so the suite's teardown has to delete
  // it.
  static void SetUpTestSuite() { desktop_ = test::OpenTestWindow(540, 960, "share-test", BuildScene).release(); }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(desktop_, nullptr);
    TempFolders::SetUp();
    SetSystem(std::make_unique<HeadlessSystem>());  // no browser or viewer from a test
    // The lambdas look the services up at each poll, so a sheet or review flow that a case
    // installs later is polled too.
    Engine::Get().pollers = {[](double t) { Sharing().Poll(t); }, [](double t) { Review().Poll(t); }};
    Engine::Get().UnloadScene();
    Engine::Get().LoadScene("share-test");
    Steps(2);
  }
  void TearDown() override {
    Engine::Get().pollers.clear();
    SetSharing(std::make_unique<ScriptedShare>());
    TempFolders::TearDown();
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) desktop_->Step(1.0 / 60.0);
  }
  static test::Sharer& Sharer() { return *Engine::Get().scene()->All<test::Sharer>().front(); }
  // Developer aid: VT_SHARE_SHOTS=DIR keeps pictures of the overlays for a look.
  static void Keep(const std::string& name) {
    if (const char* dir = std::getenv("VT_SHARE_SHOTS")) WritePng(std::string(dir) + "/" + name, CaptureScreen());
  }
  static Desktop* desktop_;
};
Desktop* ShareWindow::desktop_ = nullptr;

TEST_F(ShareWindow, PictureIsTheDisplayedFrameAtTheDrawableSize) {
  SetSharing(std::make_unique<ScriptedShare>());
  // The widths are 0.56 and 0.78 of the heights, so a picture of fixed shape would fail one pass.
  for (auto size : {glm::ivec2{540, 960}, glm::ivec2{700, 900}}) {
    SCOPED_TRACE(size.x);
    SDL_SetWindowSize(desktop_->window(), size.x, size.y);
    Steps(3);
    // Without this the second size would find two shares and fail the count below.
    TheRecorder().Clear();
    Sharer().ShareIt();
    Steps(2);
    int dw = 0, dh = 0;
    // On a high-density display the drawable has more pixels than the window, so the expected size
    // comes from SDL and not from the requested one.
    SDL_GL_GetDrawableSize(desktop_->window(), &dw, &dh);
    ASSERT_EQ(TheRecorder().shares.size(), 1u);
    const test::Png png = test::ReadPng(TheRecorder().shares[0].file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png.width, dw);
    EXPECT_EQ(png.height, dh);
    EXPECT_EQ(TheRecorder().shares[0].width, dw);
    const glm::ivec4 vp = GlRenderer::Viewport({dw, dh});
    // Three bytes a pixel, rows from the top: at width 540, pixel (270, 10) starts at (10 * 540 +
    // 270) * 3 = 17010.
    auto px = [&](int x, int y) { return &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3]; };
    const uint8_t* top = px(dw / 2, vp.y + 10);
    const uint8_t* middle = px(dw / 2, dh / 2);
    // The band is 250 red and 40 blue; a sky pixel, with 100 and 240, would fail both checks.
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 80) << "the red band is at the top: the picture is the right way up";
    EXPECT_NEAR(middle[2], 240, 8);
  }
}

TEST_F(ShareWindow, DesktopSheetOpensOverTheGameAndClosesAsNotShared) {
  SDL_SetWindowSize(desktop_->window(), 540, 960);
  auto sheet = std::make_unique<DesktopShare>();
  // Taken before the move, since the unique_ptr is empty afterwards; usable while the sheet stays
  // installed.
  DesktopShare* raw = sheet.get();
  SetSharing(std::move(sheet));
  Sharer().ShareIt();
  Steps(3);
  ASSERT_NE(raw->overlay(), nullptr);
  Keep("share_sheet.png");
  raw->Choose(DesktopShare::Choice::Close);
  Steps(3);
  EXPECT_EQ(raw->overlay(), nullptr);
  EXPECT_TRUE(log::Contains("Share result: NotShared, selected app: "));
}

TEST_F(ShareWindow, ReviewCardShowsItsStars) {
  SDL_SetWindowSize(desktop_->window(), 540, 960);
  auto flow = std::make_unique<DesktopReview>();
  DesktopReview* raw = flow.get();
  SetReview(std::move(flow));
  auto launch = raw->LaunchReviewFlow({});
  Steps(3);
  ASSERT_NE(raw->card(), nullptr);
  Keep("review_card.png");
  raw->Answer(5);
  Steps(2);
  EXPECT_TRUE(launch->ok());
  ASSERT_EQ(TheRecorder().urls.size(), 1u);
  EXPECT_EQ(TheRecorder().urls[0], TheSettings().storeListingUrl);
}

}  // namespace
}  // namespace vt
