/*
 * Turns a stream of pointer and key events into flags the game reads once per frame. Events wait
 * in one queue in arrival order until Sample drains them into the pointer and key state. During a
 * replay, Queue turns live events away, so new events reach the queue through Inject alone.
 */
#include "platform/engine/input.h"

namespace vt {
namespace {

struct KeyWord {
  Key key;
  const char* name;
};
constexpr KeyWord kKeys[] = {
    {Key::Back, "back"}, {Key::Space, "space"}, {Key::F11, "f11"},     {Key::Enter, "enter"}, {Key::Up, "up"},
    {Key::Down, "down"}, {Key::Left, "left"},   {Key::Right, "right"}, {Key::Tab, "tab"},     {Key::Other, "other"}};

}  // namespace

const char* KeyName(Key key) {
  for (auto& k : kKeys)
    if (k.key == key) return k.name;
  return "other";
}

// An unknown name returns false and leaves `key` as it was.
bool KeyFromName(const std::string& name, Key& key) {
  for (auto& k : kKeys)
    if (name == k.name) {
      key = k.key;
      return true;
    }
  return false;
}

void Input::Queue(const InputEvent& e) {
  if (!replaying_) {
    queue_.push_back(e);
  } else if (e.kind == InputEvent::KeyPress) {
    heldOffKeys_.push_back(e.key);
  }
}

void Input::QueuePointerDown(glm::vec2 pos) { Queue({InputEvent::Down, pos}); }
void Input::QueuePointerUp(glm::vec2 pos) { Queue({InputEvent::Up, pos}); }
void Input::QueuePointerMove(glm::vec2 pos) { Queue({InputEvent::Move, pos}); }
void Input::QueueKey(Key key) { Queue({InputEvent::KeyPress, {}, key}); }

void Input::Inject(const InputEvent& e) { queue_.push_back(e); }

void Input::SetReplaying(bool on) {
  replaying_ = on;
  // Keys held off before the switch are dropped in both directions; take them first if they
  // matter.
  heldOffKeys_.clear();
}

std::vector<Key> Input::TakeHeldOffKeys() {
  std::vector<Key> keys;
  keys.swap(heldOffKeys_);
  return keys;
}

void Input::RestorePointer(bool held, glm::vec2 pos) {
  held_ = held;
  pos_ = pos;
}

void Input::Sample() {
  // Runs before the queue is drained, so an event it injects lands in this same frame.
  if (onSample) onSample();
  down_ = up_ = false;
  keys_.clear();
  bool pressed = false, released = false;
  while (!queue_.empty()) {
    InputEvent& e = queue_.front();
    if (e.kind == InputEvent::Down) {
      // One press or release uses up the frame; the next one stays at the front and ends the loop.
      // Down, Move, Up queued together give the press and the move now, the release next frame.
      // Keys behind it wait too, which keeps the order.
      if (pressed || released) break;
      pressed = down_ = held_ = true;
      pos_ = e.pos;
    } else if (e.kind == InputEvent::Up) {
      if (released || pressed) break;
      released = up_ = true;
      held_ = false;
      pos_ = e.pos;
    } else if (e.kind == InputEvent::Move) {
      pos_ = e.pos;
    } else {
      keys_.insert(e.key);
    }
    if (onApplied) onApplied(e);
    queue_.pop_front();
  }
}

void Input::Clear() {
  queue_.clear();
  down_ = up_ = held_ = false;
  keys_.clear();
}

Input& TheInput() {
  static Input input;
  return input;
}

}  // namespace vt
