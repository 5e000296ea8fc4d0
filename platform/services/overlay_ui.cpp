/*
 * Builds overlay objects from nested helpers: Box and Caption put a component on a Widget, and
 * Backdrop and Press build on those. Root makes the parentless object whose canvas lifts the rest
 * above the game. The returned references let callers adjust a component after it is made.
 */
#include "platform/services/overlay_ui.h"

namespace vt::overlay {

GameObject& Root(Scene& s, const std::string& name) {
  GameObject& root = s.Create(name);
  root.Add<Canvas>().sortOrder = kSortOrder;
  return root;
}

GameObject& Widget(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition({pos, 0});
  return o;
}

Image& Box(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, Color c,
           const std::string& sprite) {
  auto& img = Widget(s, parent, name, pos).Add<Image>();
  img.size = size;
  img.color = c;
  img.sprite = sprite;
  return img;
}

Text& Caption(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
              float size, Color c) {
  auto& t = Widget(s, parent, name, pos).Add<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = c;
  // The box is one and a half times the font size high, so size 64 gives 96 units.
  t.size = {WidthOnPanel(parent, pos, 1000), size * 1.5f};
  return t;
}

Image& Backdrop(Scene& s, GameObject& parent, const std::string& name, Color c) {
  // Larger than the canvas so the letterbox bars of a wide window are covered too.
  Image& back = Box(s, parent, name, {0, 0}, {kCanvasWidth * 1.3f, kCanvasHeight * 1.3f}, c, "ui/white");
  back.raycastTarget = true;
  return back;
}

Button& Press(Scene& s, GameObject& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
              glm::vec2 size, Color face, Component& target, const std::string& operation) {
  Image& img = Box(s, parent, name, pos, size, face);
  auto& b = img.gameObject().Add<Button>();
  b.size = size;
  b.Bind(target, operation);
  if (!caption.empty()) {
    // The font follows the button's height: 120 units give 45.6.
    Text& t = Caption(s, img.gameObject(), name + "Text", caption, {0, 3}, size.y * 0.38f);
    // Replaces Caption's own box with the full face of the button.
    t.size = size;
  }
  return b;
}

}  // namespace vt::overlay
