/*
 * Builds UI objects by layering small functions over one another. Node makes a child at a position
 * relative to its parent, Panel puts an Image on it, and the backdrop and both kinds of button
 * start from Panel, while Label and Caption put a Text on a plain Node. The functions keep no
 * state of their own; what they set lives in the components they add.
 */
#include "platform/engine/ui_kit.h"

#include <algorithm>

namespace vt::ui {

GameObject& Node(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition({pos, 0});
  return o;
}

GameObject& Root(Scene& s, const std::string& name, int sortOrder) {
  GameObject& root = s.Create(name);
  root.Add<Canvas>().sortOrder = sortOrder;
  return root;
}

GameObject& Panel(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, Color color,
                  const std::string& sprite) {
  GameObject& o = Node(s, parent, name, pos);
  auto& img = o.Add<Image>();
  img.size = size;
  img.color = color;
  img.sprite = sprite;
  return o;
}

GameObject& Backdrop(Scene& s, GameObject& parent, const std::string& name, Color color) {
  GameObject& o = Panel(s, parent, name, {0, 0}, {kCanvasWidth * 1.3f, kCanvasHeight * 1.3f}, color, "ui/white");
  o.Get<Image>()->raycastTarget = true;
  return o;
}

GameObject& Label(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  float fontSize, Font font, Color color) {
  GameObject& o = Node(s, parent, name, pos);
  auto& t = o.Add<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.font = font;
  t.color = color;
  // The width is estimated, not measured: 10 bytes at font size 50 give 0.7 * 50 * 10 + 40 = 390,
  // while 3 bytes at 40 give 124 and are raised to 200.
  t.size = {std::max(200.0f, fontSize * 0.7f * static_cast<float>(text.size()) + 40), fontSize * 1.5f};
  t.size.x = WidthOnPanel(parent, pos, t.size.x);
  return o;
}

GameObject& Caption(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                    float fontSize, Color color) {
  GameObject& o = Node(s, parent, name, pos);
  auto& t = o.Add<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  // The text's length plays no part here, so the text can be replaced later without resizing.
  t.size = {WidthOnPanel(parent, pos, 1000), fontSize * 1.5f};
  return o;
}

GameObject& ButtonWith(Scene& s, GameObject& parent, const std::string& name, const std::string& caption,
                       glm::vec2 pos, glm::vec2 size, Color face, Component& target, const std::string& operation,
                       CaptionLook look) {
  GameObject& o = Panel(s, parent, name, pos, size, face, "ui/rounded");
  auto& b = o.Add<Button>();
  b.size = size;
  b.Bind(target, operation);
  if (!caption.empty()) {
    // Label's estimated width is overwritten below. With the default look, a 400 by 100 face
    // leaves 400 - 2 * 0.15 * 100 = 370; a 100 by 200 face would leave 40, so half its width, 50,
    // is used.
    GameObject& l = Label(s, o, name + "Text", caption, {0, look.y}, size.y * look.heightShare, Font::Title);
    // Clear of the rounded ends: a long word at a large text scale shrinks before it
    // touches the face's edge.
    l.Get<Text>()->size = {std::max(size.x - 2 * look.endClear * size.y, size.x * 0.5f), size.y};
  }
  return o;
}

GameObject& CloseButton(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, Component& target,
                        const std::string& operation, bool shadow) {
  constexpr glm::vec2 kSize{130, 130};
  // A sibling of the button, not its child, so moving or hiding the button later leaves the shadow
  // as it was.
  if (shadow) Panel(s, parent, "closeShadow", pos - glm::vec2(0, 10), kSize, Color{0, 0, 0, 0.35f}, "ui/circle");
  GameObject& close = Panel(s, parent, name, pos, kSize, Color::FromBytes(239, 83, 80), "ui/circle");
  auto& button = close.Add<Button>();
  button.size = kSize;
  button.Bind(target, operation);
  Label(s, close, name + "Text", "X", {0, 2}, 70, Font::Title);
  return close;
}

}  // namespace vt::ui
