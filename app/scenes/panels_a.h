#pragma once
// Builders of the start, end-of-match and options panels and of the ads service object,
// for the game scene's builder. Each panel is made under `canvas` (a screen canvas of the
// 1080 x 1920 portrait layout) and its root object is returned; the caller puts it into
// the screen controller's panelStart / panelEnd / panelOptions.
#include <array>
#include <string>

#include "menus/powerButton.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {

class AdManager;

// Price and unlock level of one upgrade button, from assets/tuning/upgrades.json.
struct UpgradeTuning {
  TypePower type = TypePower::Damage;
  int startPrice = 100;
  int pricePlus = 50;
  int levelUnlock = 1;
};
// The six buttons in row order. A missing or malformed file (or entry) is a log line and
// the built-in values for what could not be read.
std::array<UpgradeTuning, 6> LoadUpgradeTuning();
std::array<UpgradeTuning, 6> DefaultUpgradeTuning();

// `rotatingCamera` becomes PanelStart.camaraRotatoria; without one an empty stand-in is made.
// The options and ranking buttons are bound to the scene's CanvasController when it has
// been created already (create it first).
GameObject& BuildPanelStart(Scene& scene, GameObject& canvas, GameObject* rotatingCamera = nullptr);
GameObject& BuildPanelEnd(Scene& scene, GameObject& canvas);
GameObject& BuildPanelOptions(Scene& scene, GameObject& canvas);
// The ads service object, with the game ids and test mode from the settings.
AdManager& BuildAdManager(Scene& scene);

}  // namespace vt
