/*
 * Builds UI objects in layers: Node makes a positioned child, Panel and Label add an image or a
 * text to one, and ButtonWith puts a Button on a Panel with a Label inside.
 */
#include "app/scenes/ui_kit.h"

namespace vt::ui {

GameObject& Node(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition({pos, 0});
  return o;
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

GameObject& Label(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  float fontSize, Font font, Color color) {
  GameObject& o = Node(s, parent, name, pos);
  auto& t = o.Add<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.font = font;
  t.color = color;
  // The first width estimate uses the byte count, with a floor of 200: ten bytes at size 50 give
  // 350 + 40 = 390, while a single one stays at 200.
  t.size = {std::max(200.0f, fontSize * 0.7f * static_cast<float>(text.size()) + 40), fontSize * 1.5f};
  t.size.x = WidthOnPanel(parent, pos, t.size.x);
  return o;
}

GameObject& ButtonWith(Scene& s, GameObject& parent, const std::string& name, const std::string& caption,
                       glm::vec2 pos, glm::vec2 size, Color face, Component& target, const std::string& operation) {
  GameObject& o = Panel(s, parent, name, pos, size, face, "ui/rounded");
  auto& b = o.Add<Button>();
  b.size = size;
  b.Bind(target, operation);
  if (!caption.empty()) {
    GameObject& l = Label(s, o, name + "Text", caption, {0, 4}, size.y * 0.42f, Font::Title);
    // The caption gets the whole face as its box, replacing the size Label worked out from the
    // text.
    l.Get<Text>()->size = size;
  }
  return o;
}

}  // namespace vt::ui
