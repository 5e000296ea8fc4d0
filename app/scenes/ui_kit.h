#pragma once
// Small builders for the UI of the scenes, so every screen uses the same look.
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt::ui {

GameObject& Node(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos);
GameObject& Panel(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, Color color,
                  const std::string& sprite = "ui/rounded");
GameObject& Label(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
                  float fontSize, Font font = Font::Title, Color color = {1, 1, 1, 1});
// A button with a rounded face and a caption, bound to `target`'s operation by name.
GameObject& ButtonWith(Scene& s, GameObject& parent, const std::string& name, const std::string& caption,
                       glm::vec2 pos, glm::vec2 size, Color face, Component& target, const std::string& operation);

}  // namespace vt::ui
