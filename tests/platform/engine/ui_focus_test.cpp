// Keyboard focus: the arrow keys and Tab walk the reachable buttons in reading order, the
// ring follows and shows only after a key, Enter presses, a touch hides it, and a button
// under a panel on top is skipped as a finger would miss it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

class Presses : public Component {
  VT_COMPONENT(Presses)
 public:
  std::vector<std::string> pressed;
  void Describe(Fields& f) override {
    for (const char* op : {"TopLeft", "TopRight", "Middle", "Bottom", "Covered"})
      f.Op(op, [this, op] { pressed.push_back(op); });
  }
};

struct Panel {
  Presses* presses = nullptr;
  KeyboardFocus* focus = nullptr;
};
Panel gPanel;

// Made out of reading order on purpose: the bottom button first.
void BuildPanel(Scene& s) {
  gPanel.presses = &s.Create("target").Add<Presses>();
  GameObject& canvas = s.Create("canvas");
  canvas.Add<Canvas>();
  auto button = [&](const char* op, glm::vec2 at) {
    GameObject& o = s.Create(op, &canvas);
    o.SetLocalPosition({at.x, at.y, 0});
    o.Add<Button>().Bind(*gPanel.presses, op);
  };
  button("Bottom", {0, -600});
  button("Covered", {0, 300});
  button("TopRight", {250, 600});
  button("Middle", {0, 0});
  button("TopLeft", {-250, 610});  // about the same row as TopRight
  // A panel over the covered button catches its presses.
  GameObject& cover = s.Create("cover", &canvas);
  cover.SetLocalPosition({0, 300, 0});
  Image& img = cover.Add<Image>();
  img.size = {500, 200};
  img.raycastTarget = true;
  gPanel.focus = &AddKeyboardFocus(s);
}

std::string Focused() {
  Button* b = gPanel.focus->focused();
  return gPanel.focus->shown() && b ? b->operation : std::string("(none)");
}

void Key1(Key k) {
  TheInput().QueueKey(k);
  Engine::Get().Frame();
}

TEST(KeyboardFocus, KeysWalkTheReachableButtonsInReadingOrderAndEnterPresses) {
  SetScreenSize({1080, 1920});
  test::StartScene(BuildPanel);
  test::Frames(2);
  EXPECT_EQ(Focused(), "(none)") << "no ring before a key";
  EXPECT_FALSE(gPanel.focus->ring->activeSelf());
  struct Step {
    Key key;
    const char* focused;
  };
  const Step walk[] = {{Key::Down, "TopLeft"}, {Key::Right, "TopRight"}, {Key::Tab, "Middle"},
                       {Key::Down, "Bottom"},  {Key::Down, "TopLeft"},   {Key::Up, "Bottom"},
                       {Key::Left, "Middle"}};
  for (const Step& s : walk) {
    Key1(s.key);
    EXPECT_EQ(Focused(), s.focused);
  }
  EXPECT_TRUE(gPanel.focus->ring->activeSelf());
  EXPECT_EQ(gPanel.focus->ring->localPosition(), glm::vec3(0, 0, 0)) << "the ring sits on the focused button";
  Key1(Key::Enter);
  Key1(Key::Up);
  Key1(Key::Space);
  EXPECT_EQ(gPanel.presses->pressed, (std::vector<std::string>{"Middle", "TopRight"}));
  // A touch hides the ring; Enter then presses nothing.
  TheInput().QueuePointerDown({10, 10});
  Engine::Get().Frame();
  EXPECT_FALSE(gPanel.focus->ring->activeSelf());
  Key1(Key::Enter);
  EXPECT_EQ(gPanel.presses->pressed.size(), 2u);
  // The next key brings it back where it was.
  Key1(Key::Down);
  EXPECT_EQ(Focused(), "TopRight");
  Engine::Get().UnloadScene();
}

}  // namespace
}  // namespace vt
