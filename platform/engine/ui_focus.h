#pragma once
// Keyboard focus through the panels. The arrow keys and Tab move a ring between the
// buttons a press could reach (shown, interactable, not covered by a panel above), in
// reading order: top to bottom, then left to right; Enter or Space press the focused one.
// The ring shows once a key moves it and hides again on a touch or a click, so pointer
// players never see it. A locked button that answers a tap (a shake) takes the ring too, and
// Enter gets the same answer. Left or Right at the end of a row may turn a page of a view
// that pages sideways (a FocusPager). Escape stays the back key, and in the duel, where no
// button is shown, Space and Enter fire as before.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/ui.h"

namespace vt {

// A view that pages sideways (the shop) takes Left and Right pressed on the last button of
// a row that way: it turns the page and gives the button the ring goes to there, or null
// when it does not take the key (not its button, no page that way).
class FocusPager {
 public:
  // step: +1 for Right, -1 for Left.
  virtual Button* TurnPageFrom(Button& edge, int step) = 0;

 protected:
  ~FocusPager() = default;
};

class KeyboardFocus : public Component {
  VT_COMPONENT(KeyboardFocus)
 public:
  // The ring: an object on a screen canvas of its own, drawn above the panels.
  Handle<GameObject> ring;
  float margin = 14;     // canvas units around the button
  float thickness = 8;
  Color color{1, 0.85f, 0.2f, 1};

  void OnFrame() override;
  Button* focused() const { return focused_.get(); }
  bool shown() const { return shown_; }
  void Describe(Fields& f) override;

 private:
  Handle<Button> focused_;
  bool shown_ = false;
  // A button on a page being turned to, holding the ring (keys wait) until it is in reach.
  Handle<Button> arriving_;
  int arrivingFrames_ = 0;
};

// The buttons keyboard focus moves between, in reading order.
std::vector<Button*> FocusableButtons(Scene& scene);

// Adds the focus ring to the running scene: its own canvas on top and the four edges.
KeyboardFocus& AddKeyboardFocus(Scene& scene);

}  // namespace vt
