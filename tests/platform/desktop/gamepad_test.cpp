// A game controller through the real window: SDL's virtual controller, plugged in while
// the window is open, reaches the game as keys: A as Enter, B as Back, the d-pad and the
// left stick as the arrow keys (the stick once per push, not once per motion event).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/input.h"
#include "tests/common/test_window.h"

namespace vt {
namespace {

std::set<Key> KeysOfNextFrames(Desktop& d, int frames = 3) {
  std::set<Key> seen;
  for (int i = 0; i < frames; ++i) {
    d.Step(1.0 / 60);
    for (Key k : {Key::Back, Key::Space, Key::Enter, Key::Up, Key::Down, Key::Left, Key::Right, Key::Tab})
      if (TheInput().KeyDown(k)) seen.insert(k);
  }
  return seen;
}

TEST(Gamepad, AHotPluggedControllerDrivesTheKeys) {
  auto desktop = test::OpenTestWindow(540, 960, "pad-test", [](Scene& s) { s.Create("empty"); });
  ASSERT_NE(desktop, nullptr);
  Engine::Get().LoadScene("pad-test");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  KeysOfNextFrames(*desktop);  // the controller is opened as it arrives
  struct Case {
    const char* name;
    std::function<void()> act;
    std::set<Key> keys;
  };
  auto button = [stick](SDL_GameControllerButton b) {
    return [stick, b] {
      SDL_JoystickSetVirtualButton(stick, b, 1);
      SDL_JoystickUpdate();
      SDL_JoystickSetVirtualButton(stick, b, 0);
    };
  };
  auto axis = [stick](int value) {
    return [stick, value] { SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value)); };
  };
  const Case cases[] = {
      {"A", button(SDL_CONTROLLER_BUTTON_A), {Key::Enter}},
      {"B", button(SDL_CONTROLLER_BUTTON_B), {Key::Back}},
      {"d-pad down", button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), {Key::Down}},
      {"d-pad left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), {Key::Left}},
      {"stick pushed right", axis(30000), {Key::Right}},
      {"stick held further right", axis(32000), {}},
      {"stick eased back, still past the middle", axis(12000), {}},
      {"stick in the middle", axis(0), {}},
      {"stick pushed right again", axis(30000), {Key::Right}},
      {"stick pushed left", axis(-30000), {Key::Left}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(KeysOfNextFrames(*desktop), c.keys);
  }
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  KeysOfNextFrames(*desktop);
  Engine::Get().UnloadScene();
}

}  // namespace
}  // namespace vt
