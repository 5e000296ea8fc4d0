#pragma once
// Small builders for the desktop stand-ins' overlays (the pretend video, the share sheet,
// the review card): UI objects made in the running scene on a canvas above the game's.
// Positions and sizes are in canvas units (see platform/engine/ui.h).
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt::overlay {

// Above every canvas of the game.
constexpr int kSortOrder = 1000;

// A root object with a top canvas. Build inside Scene::BeginBuild/EndBuild.
GameObject& Root(Scene& s, const std::string& name);
GameObject& Widget(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos);
Image& Box(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, Color c,
           const std::string& sprite = "ui/rounded");
Text& Caption(Scene& s, GameObject& parent, const std::string& name, const std::string& text, glm::vec2 pos,
              float size, Color c = {1, 1, 1, 1});
// A full-canvas dim backdrop that catches presses, so nothing behind the overlay reacts.
Image& Backdrop(Scene& s, GameObject& parent, const std::string& name, Color c);
// A rounded button with a caption, bound to `target`'s operation by name.
Button& Press(Scene& s, GameObject& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
              glm::vec2 size, Color face, Component& target, const std::string& operation);

}  // namespace vt::overlay
