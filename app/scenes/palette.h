#pragma once
// The game's palette and the small shapes its screens share.
#include "duel/Exclamacion.h"
#include "platform/engine/ui_kit.h"

namespace vt::look {

inline const Color kSky = Color::FromBytes(79, 195, 247);
inline const Color kGrass = Color::FromBytes(102, 187, 106);
inline const Color kCoin = Color::FromBytes(255, 202, 40);
inline const Color kCard = Color::FromBytes(38, 50, 92, 235);
inline const Color kCardLight = Color::FromBytes(57, 73, 130, 255);
inline const Color kRed = Color::FromBytes(239, 83, 80);
inline const Color kPurple = Color::FromBytes(171, 71, 188);
inline const Color kOrange = Color::FromBytes(255, 152, 0);
inline const Color kShadow{0, 0, 0, 0.35f};
inline const Color kGlass{0.05f, 0.07f, 0.16f, 0.72f};

// A rounded face with a soft shadow below it, both under `parent`; returns the face.
inline GameObject& Card(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                        Color color) {
  ui::Panel(s, parent, name + "Shadow", pos + glm::vec2(0, -12), size, kShadow);
  return ui::Panel(s, parent, name, pos, size, color);
}

// The same card with its shadow and face (`name`Face) under one holder, so they show,
// hide and scale together; returns the holder.
inline GameObject& HeldCard(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                            Color color) {
  GameObject& holder = ui::Node(s, parent, name, pos);
  ui::Panel(s, holder, name + "Shadow", {0, -12}, size, kShadow);
  ui::Panel(s, holder, name + "Face", {0, 0}, size, color);
  return holder;
}

// A small red attention mark with "!" for a button's top-right corner.
inline GameObject& Exclamation(Scene& s, GameObject& button, const std::string& name, glm::vec2 buttonSize) {
  GameObject& m = ui::Panel(s, button, name, buttonSize * 0.5f - glm::vec2(14, 14), {64, 64}, kRed, "ui/circle");
  ui::Label(s, m, name + "Text", "!", {0, 2}, 46, Font::Title);
  m.Add<Exclamacion>();
  return m;
}

// A coin icon: a gold disc with a darker ring.
inline GameObject& CoinIcon(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, float size) {
  GameObject& c = ui::Panel(s, parent, name, pos, {size, size}, Color::FromBytes(230, 150, 0), "ui/circle");
  ui::Panel(s, c, name + "Face", {0, 0}, {size * 0.78f, size * 0.78f}, kCoin, "ui/circle");
  return c;
}

// The coin icon with a "$" on its face, where the coin stands alone (the coin display).
inline GameObject& MarkedCoinIcon(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, float size) {
  GameObject& c = CoinIcon(s, parent, name, pos, size);
  ui::Label(s, c, name + "Mark", "$", {0, 2}, size * 0.5f, Font::Numbers, Color::FromBytes(230, 150, 0));
  return c;
}

// A trophy-like icon built from shapes: a cup and a foot, for ranking points.
inline GameObject& TrophyIcon(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, float size) {
  GameObject& t = ui::Node(s, parent, name, pos);
  ui::Panel(s, t, name + "Cup", {0, size * 0.12f}, {size * 0.8f, size * 0.6f}, kCoin, "ui/circle");
  ui::Panel(s, t, name + "Stem", {0, -size * 0.22f}, {size * 0.16f, size * 0.3f}, kCoin, "ui/white");
  ui::Panel(s, t, name + "Foot", {0, -size * 0.38f}, {size * 0.56f, size * 0.14f}, kCoin, "ui/white");
  return t;
}

}  // namespace vt::look
