/*
 * Turns queued events into the state of one frame, in arrival order, and leaves the rest queued
 * once a second press or release comes up.
 */
#include "platform/engine/input.h"

namespace vt {

void Input::QueuePointerDown(glm::vec2 pos) { queue_.push_back({Event::Down, pos}); }
void Input::QueuePointerUp(glm::vec2 pos) { queue_.push_back({Event::Up, pos}); }
void Input::QueuePointerMove(glm::vec2 pos) { queue_.push_back({Event::Move, pos}); }
void Input::QueueKey(Key key) { queue_.push_back({Event::KeyPress, {}, key}); }

void Input::Sample() {
  down_ = up_ = false;
  keys_.clear();
  bool pressed = false, released = false;
  while (!queue_.empty()) {
    Event& e = queue_.front();
    if (e.kind == Event::Down) {
      // Breaks before the pop, so the event stays first in line. Down, Up, Down queued together
      // therefore takes three Sample calls.
      if (pressed || released) break;
      pressed = down_ = held_ = true;
      pos_ = e.pos;
    } else if (e.kind == Event::Up) {
      if (released || pressed) break;
      released = up_ = true;
      held_ = false;
      pos_ = e.pos;
    } else if (e.kind == Event::Move) {
      pos_ = e.pos;
    } else {
      keys_.insert(e.key);
    }
    queue_.pop_front();
  }
}

void Input::Clear() {
  queue_.clear();
  // The last pointer position is kept.
  down_ = up_ = held_ = false;
  keys_.clear();
}

Input& TheInput() {
  static Input input;
  return input;
}

}  // namespace vt
