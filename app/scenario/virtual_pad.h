#pragma once
// SDL's virtual game controller for scenario files: `pad a` and the like press its buttons
// or push its left stick, and the events go through the same controller code as the
// window's, so a scenario plays with a pad as a player would, with no window.
#include <memory>
#include <string>

#include "platform/desktop/game_pads.h"

namespace vt::scenario {

class VirtualPad {
 public:
  VirtualPad() = default;
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // "a", "b", "up", "down", "left", "right" press and release that button; "stick DIR"
  // pushes the left stick to "left", "right", "up", "down" or back to the "middle". The
  // keys they make reach the next frame. False with `error` set when SDL has no virtual
  // controller here.
  bool Act(const std::string& what, const std::string& stickTo, std::string& error);

 private:
  bool Plug(std::string& error);
  void Pump();

  GamePads pads_;
  void* joystick_ = nullptr;  // SDL_Joystick
  int index_ = -1;
};

}  // namespace vt::scenario
