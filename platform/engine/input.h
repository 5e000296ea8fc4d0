#pragma once
// Pointer, touch and keys, sampled once at the start of each frame. On the desktop the
// left mouse button is the touch and Escape is the back key. Positions are in screen
// pixels from the top-left corner.
#include <deque>
#include <glm/glm.hpp>
#include <set>

namespace vt {

enum class Key { Back, Space, F11, Enter, Other };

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

 private:
  struct Event {
    enum Kind { Down, Up, Move, KeyPress } kind;
    glm::vec2 pos{0};
    Key key = Key::Other;
  };
  std::deque<Event> queue_;
  bool down_ = false, up_ = false, held_ = false;
  glm::vec2 pos_{0};
  std::set<Key> keys_;
};

Input& TheInput();

}  // namespace vt
