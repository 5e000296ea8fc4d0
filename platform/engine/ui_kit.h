#pragma once
// Small builders of UI objects, so every screen (the game's panels and the desktop
// stand-ins' overlays) is made of the same pieces. Positions and sizes are in canvas
// units (see ui.h). Each returns the object it made.
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt::ui {

GameObject& Node(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos);
// A root object with a canvas of its own, drawn over canvases of a lower sort order.
GameObject& Root(Scene& s, const std::string& name, int sortOrder);
// An Image of `size`.
GameObject& Panel(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, Color color,
                  const std::string& sprite = "ui/rounded");
// A full-canvas backdrop that catches presses, so nothing behind it reacts; larger than
// the canvas so the letterbox bars of a wide window are covered too.
GameObject& Backdrop(Scene& s, GameObject& parent, const std::string& name, Color color);
// A label sized to its text (at least 200 wide), kept within the panel it sits on.
GameObject& Label(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  float fontSize, Font font = Font::Title, Color color = {1, 1, 1, 1});
// A label as wide as the room the panel it sits on leaves (up to 1000), for texts not
// known when the screen is built.
GameObject& Caption(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                    float fontSize, Color color = {1, 1, 1, 1});

// Where a button's caption sits and how large it is against the button's height.
struct CaptionLook {
  float y = 4;
  float heightShare = 0.42f;
  float endClear = 0.15f;  // of the height, kept clear at each end
};
// A button with a rounded face and a caption (none when empty), bound to `target`'s
// operation by name.
GameObject& ButtonWith(Scene& s, GameObject& parent, const std::string& name, const std::string& caption,
                       glm::vec2 pos, glm::vec2 size, Color face, Component& target, const std::string& operation,
                       CaptionLook look = {});
// The round red "X" in a card's corner, over a soft shadow unless `shadow` is off; its
// parts are `name`, `name`Text and "closeShadow".
GameObject& CloseButton(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, Component& target,
                        const std::string& operation, bool shadow = true);

}  // namespace vt::ui
