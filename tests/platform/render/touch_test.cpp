// Touch through the real window: SDL finger events, pushed as SDL would send them, drive
// the same pointer as the mouse; the mouse copies SDL makes of each touch do not press a
// second time, and the first finger down is the pointer until it lifts.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/ui.h"
#include "tests/common/test_window.h"

namespace vt {
namespace {

constexpr SDL_TouchID kScreen = 7;

struct Seen {
  bool down, up, held;
  glm::vec2 at;
};

class Touch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = test::OpenTestWindow(540, 960, "touch-test", [](Scene& s) { s.Create("empty"); }).release();
    if (desktop_) Engine::Get().LoadScene("touch-test");
  }
  static void TearDownTestSuite() {
    Engine::Get().UnloadScene();
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(desktop_, nullptr);
    Frame();  // whatever the last case left behind is read and gone
    Frame();
    TheInput().Clear();
  }

  static void Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = kScreen) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A mouse event; `which` SDL_TOUCH_MOUSEID makes it the copy SDL sends of a touch.
  static void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x, e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  static Seen Frame() {
    desktop_->Step(1.0 / 60);
    const Input& in = TheInput();
    return {in.PointerDown(), in.PointerUp(), in.PointerHeld(), in.PointerPosition()};
  }
  // Presses and releases over `frames` frames.
  static std::pair<int, int> Count(int frames) {
    int downs = 0, ups = 0;
    for (int i = 0; i < frames; ++i) {
      const Seen s = Frame();
      downs += s.down;
      ups += s.up;
    }
    return {downs, ups};
  }
  static Desktop* desktop_;
};

Desktop* Touch::desktop_ = nullptr;

TEST_F(Touch, AFingerIsThePointerInDrawablePixels) {
  const glm::vec2 screen = ScreenSize();
  Finger(SDL_FINGERDOWN, 1, 0.25f, 0.75f);
  Seen s = Frame();
  EXPECT_TRUE(s.down);
  EXPECT_TRUE(s.held);
  EXPECT_NEAR(s.at.x, 0.25f * screen.x, 0.5f);
  EXPECT_NEAR(s.at.y, 0.75f * screen.y, 0.5f);
  Finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
  s = Frame();
  EXPECT_FALSE(s.down);
  EXPECT_NEAR(s.at.x, 0.5f * screen.x, 0.5f);
  Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  s = Frame();
  EXPECT_TRUE(s.up);
  EXPECT_FALSE(s.held);
}

TEST_F(Touch, AQuickTapIsDownInOneFrameAndUpInTheNext) {
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.8f);
  Finger(SDL_FINGERUP, 1, 0.5f, 0.8f);
  const Seen first = Frame(), second = Frame();
  EXPECT_TRUE(first.down);
  EXPECT_FALSE(first.up);
  EXPECT_TRUE(second.up);
  EXPECT_FALSE(second.down);
}

TEST_F(Touch, TheMouseCopiesOfATouchDoNotPressAgain) {
  // The order SDL sends them in: the finger, then its mouse copy.
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  Mouse(SDL_MOUSEMOTION, 270, 480, SDL_TOUCH_MOUSEID);
  Mouse(SDL_MOUSEBUTTONDOWN, 270, 480, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  Mouse(SDL_MOUSEBUTTONUP, 270, 480, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(Count(6), std::make_pair(1, 1));
  // Nor does a touch SDL makes up from the mouse press twice with the mouse itself.
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  Finger(SDL_FINGERDOWN, 9, 0.2f, 0.1f, SDL_MOUSE_TOUCHID);
  Mouse(SDL_MOUSEBUTTONUP, 100, 100);
  Finger(SDL_FINGERUP, 9, 0.2f, 0.1f, SDL_MOUSE_TOUCHID);
  EXPECT_EQ(Count(6), std::make_pair(1, 1));
}

TEST_F(Touch, WithSeveralFingersTheFirstDownIsThePointer) {
  const glm::vec2 screen = ScreenSize();
  Finger(SDL_FINGERDOWN, 1, 0.2f, 0.2f);
  EXPECT_TRUE(Frame().down);
  // A second finger comes, moves and goes: nothing reaches the pointer.
  Finger(SDL_FINGERDOWN, 2, 0.8f, 0.8f);
  Finger(SDL_FINGERMOTION, 2, 0.7f, 0.7f);
  Finger(SDL_FINGERUP, 2, 0.7f, 0.7f);
  Finger(SDL_FINGERDOWN, 3, 0.9f, 0.9f);  // and a third stays down past the first
  EXPECT_EQ(Count(4), std::make_pair(0, 0));
  EXPECT_NEAR(TheInput().PointerPosition().x, 0.2f * screen.x, 0.5f);
  EXPECT_TRUE(TheInput().PointerHeld());
  Finger(SDL_FINGERUP, 1, 0.3f, 0.2f);
  const Seen lifted = Frame();
  EXPECT_TRUE(lifted.up);
  EXPECT_NEAR(lifted.at.x, 0.3f * screen.x, 0.5f);
  // The third finger, down before, does not become the pointer; its lift is ignored, and
  // the next finger down presses.
  Finger(SDL_FINGERUP, 3, 0.9f, 0.9f);
  EXPECT_EQ(Count(3), std::make_pair(0, 0));
  Finger(SDL_FINGERDOWN, 4, 0.6f, 0.6f);
  Finger(SDL_FINGERUP, 4, 0.6f, 0.6f);
  EXPECT_EQ(Count(3), std::make_pair(1, 1));
}

TEST_F(Touch, FastTapsAreEachOnePressAndOneRelease) {
  for (int i = 0; i < 5; ++i) {
    Finger(SDL_FINGERDOWN, 10 + i, 0.5f, 0.8f);
    Mouse(SDL_MOUSEBUTTONDOWN, 270, 768, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERUP, 10 + i, 0.5f, 0.8f);
    Mouse(SDL_MOUSEBUTTONUP, 270, 768, SDL_TOUCH_MOUSEID);
  }
  int downs = 0, ups = 0;
  for (int f = 0; f < 14; ++f) {
    const Seen s = Frame();
    EXPECT_FALSE(s.down && s.up) << "frame " << f;
    downs += s.down;
    ups += s.up;
  }
  EXPECT_EQ(downs, 5);
  EXPECT_EQ(ups, 5);
}

TEST_F(Touch, TheMouseStillWorks) {
  Mouse(SDL_MOUSEBUTTONDOWN, 135, 240);
  const Seen s = Frame();
  EXPECT_TRUE(s.down);
  EXPECT_GT(s.at.x, 0);
  Mouse(SDL_MOUSEBUTTONUP, 135, 240);
  EXPECT_TRUE(Frame().up);
}

}  // namespace
}  // namespace vt
