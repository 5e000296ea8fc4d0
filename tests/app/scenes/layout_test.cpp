// Every panel laid out in every language at the phone-sized 540 x 960 window: each label's
// text must fit its box (shrunk at most to the fitting rule's minimum, never cut), at the
// largest text scale too, where the box uses the room its row has; on every screen a player
// reaches, no two labels shown are drawn on one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/game_app.h"
#include "app/scenario/headless_services.h"
#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/ProfileKeys.h"
#include "menus/PanelMatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui.h"
#include "platform/http/scripted_http.h"
#include "platform/prefs/prefs.h"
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

  // Builds the scene and, in the game scene, opens the desktop stand-ins' overlays too
  // unless `overlays` is off.
  void Load(const std::string& name, bool overlays = true) {
    Engine& e = Engine::Get();
    e.SetFixedFrames(true);
    e.LoadScene(name);
    e.Frame();
    const double start = e.time().time;
    if (name != "game" || !overlays) {
      while (e.time().time < start + 1.8) e.Frame();  // the splash's slides and pop-ins at rest
      ASSERT_EQ(e.scene()->name(), name);
      return;
    }
    OpenOverlays(true, true, true);
  }

 public:
  // The share sheet, the review card and the video stand-in, each when asked for, left
  // open and at rest.
  void OpenOverlays(bool share, bool review, bool video) {
    Engine& e = Engine::Get();
    if (share) {
      overlays_.share = std::make_unique<DesktopShare>(DesktopShare::Targets{});
      overlays_.share->Share({.file = "", .subject = "Vortank", .text = "Look this game called Vortank", .url = "https://x"},
                             [](const std::string&, const std::string&) {});
    }
    if (review) {
      overlays_.review = std::make_unique<DesktopReview>();
      overlays_.review->LaunchReviewFlow({});
    }
    if (video) {
      overlays_.ads = std::make_unique<DesktopAds>();
      overlays_.ads->Initialize("1", true, &listener_);
      overlays_.ads->Load("Rewarded_Android", &listener_);
    }
    for (int i = 0; i < 120; ++i) {
      if (overlays_.share) overlays_.share->Poll(e.time().time);
      if (overlays_.review) overlays_.review->Poll(e.time().time);
      if (overlays_.ads) overlays_.ads->Poll(e.time().time);
      if (i == 60 && overlays_.ads) overlays_.ads->Show("Rewarded_Android", &listener_);
      e.Frame();
    }
  }

 protected:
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

TEST_P(PanelLayout, AtTheLargestTextScaleEveryLabelStaysInItsBoxUncut) {
  MutableSettings().textScale = kMaxTextScale;
  for (const char* scene : {"boot", "game"}) {
    Load(scene);
    const auto bad = Overflows(true);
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

// What a screen shows, in drawing order: each label as the renderer fits and places it,
// and each opaque plain picture (a card, a backdrop) that hides what was drawn before it.
struct Drawn {
  const GameObject* object;
  std::string text;  // empty for a picture
  glm::vec2 lo, hi;  // canvas units
};

struct DrawnWalk {
  render::TextCache& fonts;
  float pxScale, textScale;
  std::vector<Drawn> out;

  void Object(const GameObject& o, float alpha) {
    if (!o.activeSelf()) return;
    if (const auto* g = o.Get<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
    if (alpha <= 0.01f) return;
    const glm::mat4 m = o.localToWorld();
    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (const auto* img = dynamic_cast<const Image*>(c.get())) {
        const bool plain = img->sprite == "ui/white" || img->sprite == "ui/rounded";
        if (plain && img->color.a * alpha >= 0.9f) Add(o, "", m, -img->size * 0.5f, img->size * 0.5f);
      } else if (const auto* t = dynamic_cast<const Text*>(c.get())) {
        if (t->text.empty() || t->color.a * alpha <= 0.05f) continue;
        // As the renderer does: fitted at the size it is shown at, never wider than its box.
        const float shown = std::sqrt(std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
        if (shown < 0.05f) continue;
        const float k = pxScale * shown;
        const int px = std::clamp(static_cast<int>(std::lround(t->fontSize * textScale * k)), 4, 512);
        const float outline = t->outline > 0 && t->outlineColor.a > 0 ? t->outline : 0;
        const auto fit = fonts.Fit(t->text, t->font, px, outline, t->size * k);
        const float w = std::min(fit.extent.x / k, t->size.x), h = fit.extent.y / k;
        const float x0 = t->align == Align::Left ? -t->size.x * 0.5f : t->align == Align::Right ? t->size.x * 0.5f - w : -w * 0.5f;
        Add(o, t->text, m, {x0, -h * 0.5f}, {x0 + w, h * 0.5f});
      }
    }
    for (const auto& child : o.children())
      if (child && !child->Get<Canvas>()) Object(*child, alpha);
  }

  void Add(const GameObject& o, std::string text, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi) {
    glm::vec2 a(1e9f), b(-1e9f);
    for (const glm::vec2 corner : {lo, hi, glm::vec2(lo.x, hi.y), glm::vec2(hi.x, lo.y)}) {
      const glm::vec2 p(m * glm::vec4(corner, 0, 1));
      a = glm::min(a, p);
      b = glm::max(b, p);
    }
    out.push_back({&o, std::move(text), a, b});
  }
};

// Every screen canvas of the running scene as the renderer orders them: by sort order,
// each one's hierarchy depth-first.
std::vector<Drawn> DrawnScreen(render::TextCache& fonts) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : Engine::Get().scene()->All<Canvas>())
    if (!c->worldSpace && c->enabled() && c->gameObject().activeInHierarchy()) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  DrawnWalk walk{fonts, CanvasScale(kPhone), static_cast<float>(TheSettings().textScale), {}};
  for (Canvas* c : canvases) walk.Object(c->gameObject(), 1);
  return walk.out;
}

// The labels a player sees on the screen (on the canvas, not hidden under an opaque
// picture drawn later) that are drawn on one another, by more than a hairline.
std::vector<std::string> Overlaps(render::TextCache& fonts) {
  const std::vector<Drawn> drawn = DrawnScreen(fonts);
  const glm::vec2 edge(kCanvasWidth * 0.5f, kCanvasHeight * 0.5f);
  std::vector<size_t> seen;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const Drawn& d = drawn[i];
    if (d.text.empty() || d.hi.x < -edge.x || d.lo.x > edge.x || d.hi.y < -edge.y || d.lo.y > edge.y) continue;
    const glm::vec2 mid = (d.lo + d.hi) * 0.5f;
    const bool hidden = std::any_of(drawn.begin() + static_cast<long>(i) + 1, drawn.end(), [&](const Drawn& p) {
      return p.text.empty() && glm::all(glm::greaterThanEqual(mid, p.lo)) && glm::all(glm::lessThanEqual(mid, p.hi));
    });
    if (!hidden) seen.push_back(i);
  }
  constexpr float kHairline = 3;  // canvas units: outlines that touch are no overlap
  std::vector<std::string> out;
  for (size_t a = 0; a < seen.size(); ++a)
    for (size_t b = a + 1; b < seen.size(); ++b) {
      const Drawn &p = drawn[seen[a]], &q = drawn[seen[b]];
      const glm::vec2 common = glm::min(p.hi, q.hi) - glm::max(p.lo, q.lo);
      if (common.x <= kHairline || common.y <= kHairline) continue;
      out.push_back(p.object->name + " \"" + p.text + "\" and " + q.object->name + " \"" + q.text + "\" share " +
                    std::to_string(static_cast<int>(common.x)) + "x" + std::to_string(static_cast<int>(common.y)) +
                    " canvas units");
    }
  return out;
}

// Captions that run into the rounded ends of their button's face. The multiplier's STOP
// button is nearly square and its caption is meant to fill it.
std::vector<std::string> CaptionsOnTheEnds(render::TextCache& fonts) {
  std::vector<std::string> out;
  for (const Drawn& d : DrawnScreen(fonts)) {
    const GameObject* face = d.text.empty() ? nullptr : d.object->parent().get();
    if (!face || !face->Get<Button>() || face->name == "buttonStopVideoBonus") continue;
    const Image* img = face->Get<Image>();
    if (!img || img->sprite != "ui/rounded") continue;
    const float scale = std::abs(face->lossyScale().x);
    const float wide = (d.hi.x - d.lo.x) / scale, room = img->size.x - 0.2f * img->size.y;
    if (wide > room + 0.5f)
      out.push_back(d.object->name + " \"" + d.text + "\" " + std::to_string(static_cast<int>(wide)) + " wide on a face of " +
                    std::to_string(static_cast<int>(img->size.x)));
  }
  return out;
}

// Runs an operation of the scene's first component of the class, as a player's press or
// the match would.
void Call(const std::string& cls, const std::string& op, std::vector<Value> args = {}) {
  for (auto& h : Engine::Get().scene()->components()) {
    Component* c = h.get();
    if (!c || c->TypeName() != cls) continue;
    Fields f;
    c->Describe(f);
    const OpInfo* info = f.FindOp(op);
    ASSERT_NE(info, nullptr) << cls << "." << op;
    std::string error;
    ASSERT_TRUE(info->call(args, error)) << cls << "." << op << ": " << error;
    return;
  }
  FAIL() << "no " << cls << " in the scene";
}

void RunFor(double seconds) {
  Engine& e = Engine::Get();
  const double end = e.time().time + seconds;
  while (e.time().time < end) e.Frame();
}

// The screens a player reaches, each from a freshly loaded game scene (a new player's
// profile with the longest name a player can have).
struct Screen {
  const char* name;
  std::function<void(PanelLayout&, HeadlessServices&)> reach;
  const char* scene = "game";
};

// At text scale 1 and the largest, on every screen: no two labels a player sees are drawn
// on one another, and no button's caption runs into the rounded ends of its face.
TEST_P(PanelLayout, NoTwoLabelsOverlapOnAnyScreen) {
  const Screen screens[] = {
      {"splash", [](PanelLayout&, HeadlessServices&) {}, "boot"},
      {"start", [](PanelLayout&, HeadlessServices&) {}},
      {"matchmaking", [](PanelLayout&, HeadlessServices&) { Call("PanelStart", "Play"); RunFor(0.8); }},
      {"matchmaking, opponent found", [](PanelLayout&, HeadlessServices& h) {
         h.http->SetOk("name", "WWWWWWWWWWWWWWW|base");
         Call("PanelStart", "Play");
         // Found after a drawn wait; the cards stay a second before they leave.
         for (int i = 0; i < 300 && PanelMatch::instance->enemyName->text != "WWWWWWWWWWWWWWW"; ++i) Engine::Get().Frame();
         RunFor(0.7);
       }},
      {"duel", [](PanelLayout&, HeadlessServices&) { Call("PanelStart", "Play"); RunFor(9); }},
      {"end with a level-up", [](PanelLayout&, HeadlessServices&) {
         Prefs().SetInt(ProfileKeys::PP_CURRENT_EXP, 100);
         Call("GameManager", "TankDied", {Word{"Enemy"}});
         RunFor(9);
       }},
      {"end of a defeat", [](PanelLayout&, HeadlessServices&) { Call("GameManager", "TankDied", {Word{"Player"}}); RunFor(9); }},
      {"end of a time-out", [](PanelLayout&, HeadlessServices&) { Call("GameManager", "TimerOut"); RunFor(9); }},
      {"shop", [](PanelLayout&, HeadlessServices&) { Call("CanvasController", "ShowShop"); RunFor(1.5); }},
      {"shop, last page", [](PanelLayout&, HeadlessServices&) {
         Call("CanvasController", "ShowShop");
         RunFor(1.5);
         Call("PanelShop", "ChangePage", {int64_t{2}});
         RunFor(1.5);
       }},
      {"gift", [](PanelLayout&, HeadlessServices&) { Call("CanvasController", "ShowPanelGift"); RunFor(1.5); }},
      {"options", [](PanelLayout&, HeadlessServices&) { Call("CanvasController", "ShowPanelOptions"); RunFor(1.5); }},
      {"ranking, service down", [](PanelLayout&, HeadlessServices&) { Call("CanvasController", "ShowPanelRanking"); RunFor(3); }},
      {"ranking, long names", [](PanelLayout&, HeadlessServices& h) {
         std::string body;
         for (int i = 0; i < 10; ++i) body += std::string(i ? "-" : "") + "WWWWWWWWWWWWWWW|" + std::to_string(99999 - i) + "|base";
         h.http->SetOk("ranking", body + "_99999/99999");
         Call("CanvasController", "ShowPanelRanking");
         RunFor(1.5);
       }},
      {"exit notice", [](PanelLayout&, HeadlessServices&) { TheInput().QueueKey(Key::Back); RunFor(0.5); }},
      {"share sheet", [](PanelLayout& t, HeadlessServices&) { t.OpenOverlays(true, false, false); }},
      {"review card", [](PanelLayout& t, HeadlessServices&) { t.OpenOverlays(false, true, false); }},
      {"video stand-in", [](PanelLayout& t, HeadlessServices&) { t.OpenOverlays(false, false, true); }},
  };
  // Answers arrive, presses reach the UI and keys have focus as in the game; the other
  // tests of this binary get the engine back as they had it.
  struct Kept {
    Settings settings = TheSettings();
    Engine& e = Engine::Get();
    decltype(e.pollers) pollers = e.pollers;
    decltype(e.uiDispatch) dispatch = e.uiDispatch;
    decltype(e.onSceneLoaded) loaded = e.onSceneLoaded;
    ~Kept() {
      MutableSettings() = settings;
      e.pollers = pollers;
      e.uiDispatch = dispatch;
      e.onSceneLoaded = loaded;
    }
  } kept;
  InstallEngineHooks();
  for (const double scale : {1.0, kMaxTextScale}) {
    for (const Screen& screen : screens) {
      MutableSettings() = kept.settings;
      MutableSettings().textScale = scale;
      MutableSettings().serviceUrl = "http://service.test";  // where the HTTP stand-in answers
      HeadlessServices services = InstallHeadless();
      SetPrefs(MakeMemoryStore());
      Prefs().SetInt(ProfileKeys::PP_GAMES_PLAYED, 0);
      Prefs().SetInt(ProfileKeys::PP_FREE_SKIN, 2);  // no gift opens over the start panel
      Prefs().SetString(ProfileKeys::PP_USER_NAME, "WWWWWWWWWWWWWWW");
      overlays_ = {};
      Engine::Get().UnloadScene();
      Load(screen.scene, false);
      screen.reach(*this, services);
      const auto bad = Overlaps(fonts_);
      EXPECT_TRUE(bad.empty()) << GetParam() << " " << screen.name << " at text scale " << scale << ":" << Join(bad);
      const auto ends = CaptionsOnTheEnds(fonts_);
      EXPECT_TRUE(ends.empty()) << GetParam() << " " << screen.name << " at text scale " << scale << ":" << Join(ends);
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
