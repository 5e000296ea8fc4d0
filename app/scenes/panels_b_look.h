#pragma once
// Pieces the matchmaking panel and the displays share, in the game's palette.
#include "app/scenes/ui_kit.h"

namespace vt::lookb {

inline const Color kSky = Color::FromBytes(79, 195, 247);
inline const Color kCoin = Color::FromBytes(255, 202, 40);
inline const Color kNavy = Color::FromBytes(38, 50, 92, 235);
inline const Color kGlass{0.05f, 0.07f, 0.16f, 0.72f};

// A rounded face over a soft shadow, both under one object so they show, hide and scale
// together. Returns the holder.
inline GameObject& Card(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                        Color color) {
  GameObject& holder = ui::Node(s, parent, name, pos);
  ui::Panel(s, holder, name + "Shadow", {0, -12}, size, Color{0, 0, 0, 0.35f});
  ui::Panel(s, holder, name + "Face", {0, 0}, size, color);
  return holder;
}

// A gold disc with a darker ring.
inline GameObject& CoinIcon(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, float size) {
  GameObject& c = ui::Panel(s, parent, name, pos, {size, size}, Color::FromBytes(230, 150, 0), "ui/circle");
  ui::Panel(s, c, name + "Face", {0, 0}, {size * 0.78f, size * 0.78f}, kCoin, "ui/circle");
  ui::Label(s, c, name + "Mark", "$", {0, 2}, size * 0.5f, Font::Numbers, Color::FromBytes(230, 150, 0));
  return c;
}

}  // namespace vt::lookb
