/*
 * Plays scripted pad input by attaching a virtual joystick to SDL on first use and setting its raw
 * buttons and axes. Setting a state sends nothing by itself: Pump has SDL read the device, then
 * drains the event queue into pads_, which handles the joystick's events like any other
 * controller's. Failures come back as text through error.
 */
#include "app/scenario/virtual_pad.h"

#include <SDL2/SDL.h>

namespace vt::scenario {

namespace {
SDL_Joystick* Stick(void* j) { return static_cast<SDL_Joystick*>(j); }
}  // namespace

VirtualPad::~VirtualPad() {
  if (joystick_) SDL_JoystickClose(Stick(joystick_));
  if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  pads_.Stop();
  // SDL_Quit runs only when no subsystem is left running, so SDL started elsewhere in the process
  // outlives this object.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void VirtualPad::Pump() {
  SDL_JoystickUpdate();
  SDL_Event e;
  while (SDL_PollEvent(&e)) pads_.Handle(e);
}

bool VirtualPad::Plug(std::string& error) {
  if (joystick_) return true;
  if (!pads_.Start()) {
    error = std::string("no game controllers here (") + SDL_GetError() + ")";
    return false;
  }
  index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  if (!joystick_) {
    error = std::string("no virtual game controller (") + SDL_GetError() + ")";
    return false;
  }
  Pump();  // the controller arrives and is opened
  return true;
}

bool VirtualPad::Act(const std::string& what, const std::string& stickTo, std::string& error) {
  if (!Plug(error)) return false;
  SDL_Joystick* j = Stick(joystick_);
  if (what == "stick") {
    const Sint16 push = 30000;
    const Sint16 x = stickTo == "left" ? -push : stickTo == "right" ? push : 0;
    // SDL's vertical axis grows downwards, so up is negative. Both axes are written each time:
    // left and then up ends at (0, -30000).
    const Sint16 y = stickTo == "up" ? -push : stickTo == "down" ? push : 0;
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, y);
    Pump();
    return true;
  }
  const SDL_GameControllerButton b = what == "a"      ? SDL_CONTROLLER_BUTTON_A
                                     : what == "b"    ? SDL_CONTROLLER_BUTTON_B
                                     : what == "up"   ? SDL_CONTROLLER_BUTTON_DPAD_UP
                                     : what == "down" ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                                     : what == "left" ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
                                                      : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  SDL_JoystickSetVirtualButton(j, b, 1);
  // SDL reads the button only on an update, so without this pump the release would overwrite the
  // press and no event would come.
  Pump();
  SDL_JoystickSetVirtualButton(j, b, 0);
  Pump();
  return true;
}

}  // namespace vt::scenario
