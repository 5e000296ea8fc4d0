// The press rule of buttons: only a press that began on a shown, pressable button that has
// settled on screen and ends on it clicks; a finger that was already down, slid on, came
// too soon, dragged in a swiping view, or outlived the button's moment on screen never does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

class Counter : public Component {
  VT_COMPONENT(Counter)
 public:
  int clicks = 0, refusals = 0;
  void Describe(Fields& f) override {
    f.Op("Hit", [this] { ++clicks; });
    f.Op("No", [this] { ++refusals; });
  }
};

Button* gButton = nullptr;
Counter* gCounter = nullptr;

void Frames(int n) {
  for (int i = 0; i < n; ++i) Engine::Get().Frame();
}

TEST(ButtonPress, OnlyAPressBegunOnTheShownButtonClicksIt) {
  Engine& e = Engine::Get();
  const auto dispatch = e.uiDispatch;
  e.uiDispatch = [] { DispatchUiPointer(*Engine::Get().scene(), ScreenSize()); };
  SetScreenSize({1080, 1920});
  const glm::vec2 on{540, 960}, beside{540, 400};
  const glm::vec2 pastSlop = on + glm::vec2(kTapSlop + 2, 0), withinSlop = on + glm::vec2(kTapSlop - 2, 0);
  // 21 frames of 1/60 s; a press queued in the step after Frames(n) lands n + 2 frames
  // after the one that first showed the button.
  const int settleFrames = static_cast<int>(std::lround(kSettleSeconds * 60));
  auto down = [](glm::vec2 p) { TheInput().QueuePointerDown(p); };
  auto up = [](glm::vec2 p) { TheInput().QueuePointerUp(p); };
  auto move = [](glm::vec2 p) { TheInput().QueuePointerMove(p); };
  auto show = [](bool v) { gButton->gameObject().SetActive(v); };
  struct Case {
    const char* name;
    std::function<void()> before;  // before the first frame
    std::vector<std::function<void()>> frames;  // one action per frame
    int clicks;
    int refusals = 0;
  };
  auto refusing = [] {
    gButton->interactable = false;
    gButton->refusedOperation = "No";
  };
  const Case cases[] = {
      {"a tap on the shown button", {}, {[&] { down(on); }, [&] { up(on); }}, 1},
      {"held down before the button was shown", [&] { show(false); },
       {[&] { down(on); }, [&] { show(true); }, [] {}, [&] { up(on); }}, 0},
      {"slid onto the button", {}, {[&] { down(beside); }, [&] { move(on); }, [&] { up(on); }}, 0},
      {"released beside the button", {}, {[&] { down(on); }, [&] { move(beside); }, [&] { up(beside); }}, 0},
      {"hidden while held, then shown again", {},
       {[&] { down(on); }, [&] { show(false); }, [&] { show(true); }, [&] { up(on); }}, 0},
      {"made unpressable while held", {},
       {[&] { down(on); }, [] { gButton->interactable = false; }, [] { gButton->interactable = true; },
        [&] { up(on); }},
       0},
      {"pressed while still growing in from zero scale",
       [] { gButton->gameObject().SetLocalScale(glm::vec3(0.01f)); },
       {[&] { down(on); }, [] { gButton->gameObject().SetLocalScale(glm::vec3(1)); }, [&] { up(on); }}, 0},
      {"a tap on a button grown to a fifth of its size", [] { gButton->gameObject().SetLocalScale(glm::vec3(0.2f)); },
       {[&] { down(on); }, [&] { up(on); }}, 1},
      {"a tap on a switched-off button is refused, not clicked", refusing, {[&] { down(on); }, [&] { up(on); }}, 0, 1},
      {"a switched-off button without a refusal answers nothing", [] { gButton->interactable = false; },
       {[&] { down(on); }, [&] { up(on); }}, 0, 0},
      {"a slide onto a switched-off button is not refused", refusing,
       {[&] { down(beside); }, [&] { move(on); }, [&] { up(on); }}, 0, 0},
      {"a tap the frame after the button appeared", [&] { show(false); },
       {[&] { show(true); }, [&] { down(on); }, [&] { up(on); }}, 0},
      {"a tap just short of the button's first 0.35 s", [&] { show(false); },
       {[&] { show(true); }, [&] { Frames(settleFrames - 3); }, [&] { down(on); }, [&] { up(on); }}, 0},
      {"a tap once the button has been shown 0.35 s", [&] { show(false); },
       {[&] { show(true); }, [&] { Frames(settleFrames - 2); }, [&] { down(on); }, [&] { up(on); }}, 1},
      {"a too early tap on a switched-off button is not refused", [&] {
         refusing();
         show(false);
       },
       {[&] { show(true); }, [&] { down(on); }, [&] { up(on); }}, 0, 0},
      {"hidden and shown again starts its 0.35 s over", {},
       {[&] { show(false); }, [&] { show(true); }, [&] { down(on); }, [&] { up(on); }}, 0},
      {"a drag past the slop in a swiping view", [] { gButton->inSwipeView = true; },
       {[&] { down(on); }, [&] { move(pastSlop); }, [&] { move(on); }, [&] { up(on); }}, 0},
      {"a wobble within the slop in a swiping view", [] { gButton->inSwipeView = true; },
       {[&] { down(on); }, [&] { move(withinSlop); }, [&] { up(on); }}, 1},
      {"a drag past the slop elsewhere still clicks", {},
       {[&] { down(on); }, [&] { move(pastSlop); }, [&] { up(on); }}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheInput().Clear();
    test::StartScene([](Scene& s) {
      GameObject& canvas = s.Create("canvas");
      canvas.Add<Canvas>();
      GameObject& b = s.Create("button", &canvas);
      gButton = &b.Add<Button>();
      gButton->size = {300, 120};
      gCounter = &s.Create("target").Add<Counter>();
      gButton->Bind(*gCounter, "Hit");
    });
    Frames(settleFrames);  // the button has been on screen long enough to be pressed
    if (c.before) c.before();
    e.Frame();
    for (const auto& step : c.frames) {
      step();
      e.Frame();
    }
    e.Frame();
    EXPECT_EQ(gCounter->clicks, c.clicks);
    EXPECT_EQ(gCounter->refusals, c.refusals);
  }
  e.uiDispatch = dispatch;
  e.UnloadScene();
}

// The dispatch skips its look at every button on frames where nothing a button's being
// shown turns on has changed; each way a button comes into or out of view must still
// start its 0.35 s anew, though the frames around it have no input at all.
TEST(ButtonPress, EveryWayOfShowingAButtonStartsItsSettling) {
  Engine& e = Engine::Get();
  const auto dispatch = e.uiDispatch;
  e.uiDispatch = [] { DispatchUiPointer(*Engine::Get().scene(), ScreenSize()); };
  SetScreenSize({1080, 1920});
  const glm::vec2 on{540, 960};
  const int settleFrames = static_cast<int>(std::lround(kSettleSeconds * 60));
  // The button sits two levels below its canvas: what hides it may be far above it.
  static GameObject *outer, *inner, *shelf;
  struct Way {
    const char* name;
    std::function<void(bool)> show;
  };
  const Way ways[] = {
      {"an object above it switched on and off", [](bool v) { outer->SetActive(v); }},
      {"an object above it scaled from and to zero", [](bool v) { outer->SetLocalScale(glm::vec3(v ? 1 : 0)); }},
      {"the button itself scaled", [](bool v) { gButton->gameObject().SetLocalScale(glm::vec3(v ? 1 : 0.01f)); }},
      {"the button enabled and disabled", [](bool v) { gButton->SetEnabled(v); }},
      {"its branch moved off and back onto the canvas", [](bool v) { inner->SetParent(v ? outer : shelf); }},
      {"scaled up while switched off, then switched on",
       [](bool v) {
         if (v) {
           outer->SetLocalScale(glm::vec3(1));
           outer->SetActive(true);
         } else {
           outer->SetActive(false);
           outer->SetLocalScale(glm::vec3(0));
         }
       }},
  };
  struct Timing {
    const char* name;
    bool hiddenFirst;  // hidden for a while, or shown and settled
    int waited;        // frames between showing it again and the press
    int clicks;
  };
  const Timing timings[] = {
      {"a tap once shown 0.35 s", true, settleFrames - 1, 1},
      {"a tap just short of 0.35 s", true, settleFrames - 2, 0},
      {"a tap right after a hide of one frame", false, 0, 0},
  };
  for (const Way& way : ways)
    for (const Timing& t : timings) {
      SCOPED_TRACE(std::string(way.name) + ", " + t.name);
      TheInput().Clear();
      test::StartScene([](Scene& s) {
        GameObject& canvas = s.Create("canvas");
        canvas.Add<Canvas>();
        outer = &s.Create("outer", &canvas);
        inner = &s.Create("inner", outer);
        shelf = &s.Create("shelf");
        shelf->SetActive(false);
        gButton = &s.Create("button", inner).Add<Button>();
        gButton->size = {300, 120};
        gCounter = &s.Create("target").Add<Counter>();
        gButton->Bind(*gCounter, "Hit");
      });
      if (t.hiddenFirst) way.show(false);
      Frames(settleFrames + 5);
      if (!t.hiddenFirst) {
        way.show(false);
        e.Frame();
      }
      way.show(true);
      e.Frame();
      Frames(t.waited);
      TheInput().QueuePointerDown(on);
      e.Frame();
      TheInput().QueuePointerUp(on);
      e.Frame();
      EXPECT_EQ(gCounter->clicks, t.clicks);
    }
  {
    SCOPED_TRACE("the clock set back under a shown button: it has been shown since then");
    TheInput().Clear();
    test::StartScene([](Scene& s) {
      GameObject& canvas = s.Create("canvas");
      canvas.Add<Canvas>();
      gButton = &s.Create("button", &canvas).Add<Button>();
      gCounter = &s.Create("target").Add<Counter>();
      gButton->Bind(*gCounter, "Hit");
    });
    gButton->gameObject().SetActive(false);
    Frames(settleFrames);
    gButton->gameObject().SetActive(true);
    Frames(2 * settleFrames);
    e.ResetTime();
    Frames(settleFrames);
    TheInput().QueuePointerDown(on);
    e.Frame();
    TheInput().QueuePointerUp(on);
    e.Frame();
    EXPECT_EQ(gCounter->clicks, 1);
  }
  e.uiDispatch = dispatch;
  e.UnloadScene();
}

}  // namespace
}  // namespace vt
