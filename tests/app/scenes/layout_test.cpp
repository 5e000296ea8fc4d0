// Every panel laid out in every language at the phone-sized 540 x 960 window: each label's
// text must fit its box (shrunk at most to the fitting rule's minimum, never cut), and at
// the largest text scale it must still stay inside its box.
#include <gtest/gtest.h>

#include <map>

#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"
#include "platform/render/text.h"
#include "platform/services/ads.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"
#include "tests/common/null_ads_listener.h"
#include "platform/services/review.h"
#include "platform/services/share.h"

namespace vt {
namespace {

constexpr glm::vec2 kPhone{540, 960};

using NullAdsListener = test::NullAdsListener;

// Texts the panels fill in while playing, at their widest: object name -> text.
std::map<std::string, std::string> WidestFilledTexts() {
  std::map<std::string, std::string> out;
  for (const char* p : {"Damage", "Critic", "Life", "Spin", "Shield", "Money"}) {
    const std::string id = std::string("power") + p;
    out[id + "Level"] = Tr("upgrade.level", {"10"});
    out[id + "BlockedText"] = Tr("upgrade.unlockAt", {"10"});
    out[id + "PriceText"] = "99999";
  }
  out["expText"] = Tr("end.exp", {"9999"});
  out["copasText"] = "+9999";
  out["ranking"] = "99999";
  out["money"] = "999999";
  for (const char* row : {"damageRow", "winRow", "moneyRow", "totalRow"}) out[std::string(row) + "Value"] = "99999";
  out["soundText"] = Tr("options.off");
  out["vibrationText"] = Tr("options.off");
  out["luckText"] = Tr("options.off");
  return out;
}

struct Problem {
  std::string where;
};

class PanelLayout : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    log::SetTerminal(false);
    std::string error;
    ASSERT_TRUE(fonts_.Init(error)) << error;
  }
  void SetUp() override {
    SetLanguage(GetParam());
    SetScreenSize(kPhone);
    InstallHeadlessServices();
    Rng().Seed(1);
    RegisterScenes();
  }
  void TearDown() override {
    overlays_ = {};
    Engine::Get().UnloadScene();
    MutableSettings().textScale = 1;
    SetScreenSize({1080, 1920});
    SetLanguage("en");
  }

  // Builds the scene and, in the game scene, opens the desktop stand-ins' overlays too.
  void Load(const std::string& name) {
    Engine& e = Engine::Get();
    e.SetFixedFrames(true);
    e.LoadScene(name);
    e.Frame();
    const double start = e.time().time;
    if (name != "game") {
      while (e.time().time < start + 1.8) e.Frame();  // the splash's slides and pop-ins at rest
      ASSERT_EQ(e.scene()->name(), name);
      return;
    }
    overlays_.share = std::make_unique<DesktopShare>(DesktopShare::Targets{});
    overlays_.share->Share({.file = "", .subject = "Vortank", .text = "Look this game called Vortank", .url = "https://x"},
                           [](const std::string&, const std::string&) {});
    overlays_.review = std::make_unique<DesktopReview>();
    overlays_.review->LaunchReviewFlow({});
    overlays_.ads = std::make_unique<DesktopAds>();
    overlays_.ads->Initialize("1", true, &listener_);
    overlays_.ads->Load("Rewarded_Android", &listener_);
    for (int i = 0; i < 120; ++i) {
      overlays_.share->Poll(e.time().time);
      overlays_.review->Poll(e.time().time);
      overlays_.ads->Poll(e.time().time);
      if (i == 60) overlays_.ads->Show("Rewarded_Android", &listener_);
      e.Frame();
    }
  }

  // Every label of the scene, as the renderer would fit it at the phone's size.
  // With `carriersOnly`, only labels that carry a digit or a player's name count, and a cut
  // is what is reported.
  std::vector<std::string> Overflows(bool cutIsOverflow, bool carriersOnly = false) {
    std::vector<std::string> out;
    const auto filled = WidestFilledTexts();
    const float pxScale = CanvasScale(kPhone);
    const float textScale = static_cast<float>(TheSettings().textScale);
    int checked = 0;
    for (Text* t : Engine::Get().scene()->All<Text>()) {
      std::string text = t->text;
      if (auto it = filled.find(t->gameObject().name); it != filled.end()) text = it->second;
      if (text.empty()) continue;
      const bool carrier = text.find_first_of("0123456789") != std::string::npos ||
                           t->gameObject().name.find("Name") != std::string::npos;
      if (carriersOnly && !carrier) continue;
      const glm::vec3 s = t->gameObject().lossyScale();
      const float shown = std::abs(s.x) > 0.05f ? std::abs(s.x) : 1.0f;  // a panel caught at the start of its pop-in
      const int px = std::clamp(static_cast<int>(std::lround(t->fontSize * textScale * pxScale * shown)), 4, 512);
      const glm::vec2 box = glm::floor(t->size * pxScale * shown);
      const float outline = t->outline > 0 && t->outlineColor.a > 0 ? t->outline : 0;
      const auto fit = fonts_.Fit(text, t->font, px, outline, box);
      ++checked;
      // On the panel it sits on (unless set above or below it), the text stays inside the
      // panel's width: in the parent's units, whatever the panels' animated scales.
      bool outside = false;
      if (GameObject* parent = t->gameObject().parent().get(); parent && parent->Get<Image>()) {
        const glm::vec2 at = glm::vec2(t->gameObject().localPosition());
        const glm::vec2 half = parent->Get<Image>()->size * 0.5f;
        const float wide = static_cast<float>(fit.extent.x) / (pxScale * shown);
        float left = at.x - wide * 0.5f;
        if (t->align == Align::Left) left = at.x - t->size.x * 0.5f;
        if (t->align == Align::Right) left = at.x + t->size.x * 0.5f - wide;
        if (std::abs(at.y) < half.y) outside = left < -half.x - 1 || left + wide > half.x + 1;
      }
      // A label at rest on the screen (active, at full scale) stays on it.
      const GameObject& o = t->gameObject();
      if (o.activeInHierarchy() && std::abs(s.x - 1) < 0.01f) {
        const float wide = static_cast<float>(fit.extent.x) / pxScale, x = o.position().x;
        float left = x - wide * 0.5f;
        if (t->align == Align::Left) left = x - t->size.x * 0.5f;
        if (t->align == Align::Right) left = x + t->size.x * 0.5f - wide;
        outside |= left < -kCanvasWidth * 0.5f || left + wide > kCanvasWidth * 0.5f;
      }
      const bool over = !carriersOnly && (fit.extent.x > box.x || fit.extent.y > box.y || outside);
      if (over || ((cutIsOverflow || carriersOnly) && fit.cut))
        out.push_back(t->gameObject().name + " \"" + text + "\" shown as \"" + fit.text + "\" " +
                      std::to_string(fit.extent.x) + "x" + std::to_string(fit.extent.y) + " px in a box of " +
                      std::to_string(static_cast<int>(box.x)) + "x" + std::to_string(static_cast<int>(box.y)) +
                      (outside ? ", past the edge of its panel or the screen" : ""));
    }
    // The boot scene has three labels; the game scene, with its panels and overlays, scores.
    if (!carriersOnly) {
      EXPECT_GE(checked, Engine::Get().scene()->name() == "game" ? 80 : 3);
    }
    return out;
  }

  static std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += "\n  " + l;
    return s;
  }

  static render::TextCache fonts_;
  struct {
    std::unique_ptr<DesktopShare> share;
    std::unique_ptr<DesktopReview> review;
    std::unique_ptr<DesktopAds> ads;
  } overlays_;
  NullAdsListener listener_;
};

render::TextCache PanelLayout::fonts_;

TEST_P(PanelLayout, EveryLabelFitsItsBoxUncut) {
  for (const char* scene : {"boot", "game"}) {
    Load(scene);
    const auto bad = Overflows(true);
    EXPECT_TRUE(bad.empty()) << GetParam() << " " << scene << ":" << Join(bad);
  }
}

TEST_P(PanelLayout, AtTheLargestTextScaleEveryLabelStaysInItsBox) {
  MutableSettings().textScale = kMaxTextScale;
  for (const char* scene : {"boot", "game"}) {
    Load(scene);
    const auto bad = Overflows(false);
    EXPECT_TRUE(bad.empty()) << GetParam() << " " << scene << ":" << Join(bad);
  }
}

// At text scale 1 and the largest, a label that carries a number (a level, a price, a
// count) or a name is never the part cut: shrunk to fit, or on two lines, but whole.
TEST_P(PanelLayout, NumbersAndNamesAreNeverCutAtAnyTextScale) {
  for (const double scale : {1.0, kMaxTextScale}) {
    MutableSettings().textScale = scale;
    for (const char* scene : {"boot", "game"}) {
      Load(scene);
      std::vector<std::string> cut;
      for (const std::string& line : Overflows(false, true)) cut.push_back(line);
      EXPECT_TRUE(cut.empty()) << GetParam() << " " << scene << " at text scale " << scale << ":" << Join(cut);
    }
  }
}

// At the phone's size: no text drawn under 16 pixels once fitted, and every button at
// rest at least a tenth of the screen's width tall (a thumb's target).
TEST_P(PanelLayout, NoTextUnder16PixelsAndEveryButtonATenthOfTheWidthTall) {
  const float pxScale = CanvasScale(kPhone);
  for (const char* scene : {"boot", "game"}) {
    Load(scene);
    std::vector<std::string> bad;
    for (Text* t : Engine::Get().scene()->All<Text>()) {
      const GameObject& o = t->gameObject();
      if (t->text.empty() || !o.activeInHierarchy() || std::abs(o.lossyScale().x - 1) > 0.01f) continue;
      const int px = static_cast<int>(std::lround(t->fontSize * pxScale));
      const float outline = t->outline > 0 && t->outlineColor.a > 0 ? t->outline : 0;
      const auto fit = fonts_.Fit(t->text, t->font, px, outline, glm::floor(t->size * pxScale));
      if (fit.pixelSize < 16) bad.push_back(o.name + " \"" + t->text + "\" at " + std::to_string(fit.pixelSize) + " px");
    }
    for (Button* b : Engine::Get().scene()->All<Button>()) {
      const GameObject& o = b->gameObject();
      if (!o.activeInHierarchy() || std::abs(o.lossyScale().y - 1) > 0.01f) continue;
      const float tall = b->size.y * pxScale;
      if (tall < kPhone.x / 10 - 0.5f) bad.push_back(o.name + " button " + std::to_string(tall) + " px tall");
    }
    EXPECT_TRUE(bad.empty()) << GetParam() << " " << scene << ":" << Join(bad);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelLayout, ::testing::Values("en", "es"));

// The fitting rule itself, on a box that a long text cannot fill.
TEST(TextFit, ShrinksToTheMinimumThenCutsWithAnEllipsis) {
  log::SetTerminal(false);
  render::TextCache fonts;
  std::string error;
  ASSERT_TRUE(fonts.Init(error)) << error;
  const auto fits = fonts.Fit("PLAY", Font::Title, 40, 0.1f, {400, 80});
  EXPECT_FALSE(fits.shrunk);
  EXPECT_EQ(fits.pixelSize, 40);
  const glm::ivec2 full = fonts.Measure("CONTINUE", Font::Title, 40, 4);
  const auto shrunk = fonts.Fit("CONTINUE", Font::Title, 40, 0.1f, {full.x * 0.8f, 80});
  EXPECT_TRUE(shrunk.shrunk);
  EXPECT_FALSE(shrunk.cut);
  EXPECT_LE(shrunk.extent.x, full.x * 0.8f + 0.5f);
  EXPECT_GE(shrunk.pixelSize, 30);
  const auto cut = fonts.Fit("STOP THE ARROW, WATCH A VIDEO", Font::Title, 40, 0.1f, {200, 80});
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.pixelSize, 24);  // 0.6 of 40
  EXPECT_LE(cut.extent.x, 200);
  EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\u2026");
  EXPECT_EQ(cut.text.rfind("STOP", 0), 0u);
  // Cutting never splits a character: the ellipsis follows a whole UTF-8 sequence.
  const auto accented = fonts.Fit("ÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚ", Font::Title, 40, 0.1f, {150, 80});
  ASSERT_TRUE(accented.cut);
  EXPECT_EQ((accented.text.size() - 3) % 2, 0u) << accented.text;
}

}  // namespace
}  // namespace vt
