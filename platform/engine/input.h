#pragma once
// Pointer, touch and keys, sampled once at the start of each frame. On the desktop the
// left mouse button is the touch and Escape is the back key. Positions are in screen
// pixels from the top-left corner.
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <vector>

namespace vt {

enum class Key { Back, Space, F11, Enter, Up, Down, Left, Right, Tab, Other };
// Keys by their names in replays and scenario files: "back", "space", "enter", "up", ...
const char* KeyName(Key key);
bool KeyFromName(const std::string& name, Key& key);

struct InputEvent {
  enum Kind { Down, Up, Move, KeyPress } kind;
  glm::vec2 pos{0};
  Key key = Key::Other;
};

class Input {
 public:
  // Backends queue events between frames; Sample applies them. At most one press and one
  // release of the pointer take effect per frame, so a quick tap is seen as down in one
  // frame and up in the next.
  void QueuePointerDown(glm::vec2 pos);
  void QueuePointerUp(glm::vec2 pos);
  void QueuePointerMove(glm::vec2 pos);
  void QueueKey(Key key);
  void Sample();
  void Clear();

  bool PointerDown() const { return down_; }  // a press began this frame
  bool PointerUp() const { return up_; }      // a release happened this frame
  bool PointerHeld() const { return held_; }
  glm::vec2 PointerPosition() const { return pos_; }
  bool KeyDown(Key key) const { return keys_.count(key) > 0; }

  // Told of each event as Sample applies it, so a recording holds what landed on each
  // frame, after the one-press-a-frame rule has spread a burst over several frames.
  std::function<void(const InputEvent&)> onApplied;
  // Told at the start of every Sample, whether or not anything is queued.
  std::function<void()> onSample;

  // While a replay drives the game, events from the backends are held off (keys are kept
  // apart for the replay's own controls) and only Inject reaches the queue.
  void SetReplaying(bool on);
  bool replaying() const { return replaying_; }
  void Inject(const InputEvent& e);
  std::vector<Key> TakeHeldOffKeys();
  // Where a recorded match found the pointer when it started.
  void RestorePointer(bool held, glm::vec2 pos);

 private:
  void Queue(const InputEvent& e);
  std::deque<InputEvent> queue_;
  bool down_ = false, up_ = false, held_ = false;
  glm::vec2 pos_{0};
  std::set<Key> keys_;
  bool replaying_ = false;
  std::vector<Key> heldOffKeys_;
};

Input& TheInput();

}  // namespace vt
