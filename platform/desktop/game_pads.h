#pragma once
// Game controllers as the keys: A is Key::Enter (presses the focused button, fires in the
// duel), B is Key::Back, the d-pad and the left stick are the arrow keys (the stick once per
// push, not once per motion event). Controllers plugged in before Start or while the game
// runs are opened as SDL reports them. The window uses it, and so do scenario files that
// drive SDL's virtual controller without one.
#include <cstdint>
#include <map>

union SDL_Event;

namespace vt {

class GamePads {
 public:
  GamePads() = default;
  ~GamePads();  // stops
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  // False, with a log line, when SDL has no controllers here: the game plays on without.
  bool Start();
  void Stop();
  // Takes a controller's event (true), turning it into the engine's keys; others false.
  bool Handle(const SDL_Event& e);

 private:
  std::map<int32_t, void*> pads_;  // open SDL_GameController by joystick instance id
  int stick_[2] = {0, 0};          // the left stick's last direction on each axis: -1, 0, 1
  bool started_ = false;
};

}  // namespace vt
