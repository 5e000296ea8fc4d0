/*
 * Turns SDL controller events into queued engine keys. Start brings up SDL's controller subsystem;
 * after that Handle opens and closes pads as SDL reports them and maps presses and left stick
 * movement to keys. One pair of stick directions is shared by all open pads. Stop, which the
 * destructor also runs, closes the pads before shutting the subsystem down.
 */
#include "platform/desktop/game_pads.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/engine/input.h"
#include "platform/engine/log.h"

namespace vt {

GamePads::~GamePads() { Stop(); }

// SDL counts subsystem starts, so started_ pairs one start with one quit in Stop. After a failure
// a later call tries again.
bool GamePads::Start() {
  if (started_) return true;
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) Logf("desktop: game controllers unavailable ({})", SDL_GetError());
  return started_;
}

void GamePads::Stop() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  pads_.clear();
  stick_[0] = stick_[1] = 0;
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

bool GamePads::Handle(const SDL_Event& e) {
  Input& in = TheInput();
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        // The added event carries a device index, the removed event an instance id, so the map is
        // keyed by the id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
          // Opening an open device again only raises its reference count; this close drops the
          // extra one and the stored pointer stays valid.
          SDL_GameControllerClose(pad);  // the one opened at start, reported again
          break;
        }
        pads_[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        Logf("desktop: game controller \"{}\" connected", name ? name : "unnamed");
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        pads_.erase(it);
        Log("desktop: a game controller was unplugged");
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: in.QueueKey(Key::Enter); break;
        case SDL_CONTROLLER_BUTTON_B: in.QueueKey(Key::Back); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: in.QueueKey(Key::Up); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: in.QueueKey(Key::Down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: in.QueueKey(Key::Left); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: in.QueueKey(Key::Right); break;
        default: break;
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : -1;
      if (axis < 0) break;
      // One step per push: past half way it moves, and only back near the middle re-arms.
      const int v = e.caxis.value;
      // Between 8000 and 16000 either way the last direction holds: 17000, 12000, 17000 queues one
      // key, while 17000, 5000, 17000 queues two.
      const int dir = v > 16000 ? 1 : v < -16000 ? -1 : std::abs(v) < 8000 ? 0 : stick_[axis];
      if (dir != 0 && dir != stick_[axis])
        in.QueueKey(axis == 0 ? (dir > 0 ? Key::Right : Key::Left) : (dir > 0 ? Key::Down : Key::Up));
      stick_[axis] = dir;
      break;
    }
    case SDL_CONTROLLERBUTTONUP: break;
    default: return false;
  }
  return true;
}

}  // namespace vt
