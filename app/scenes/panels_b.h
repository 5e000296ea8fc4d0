#pragma once
// Builders of the matchmaking panel and of the always-on displays (coins, level, frame
// counter, exit notice), for the game scene's builder.
namespace vt {

class CanvasController;
class GameObject;
class PanelMatch;
class Scene;

// The matchmaking panel under `canvas` (a screen canvas of the 1080 x 1920 layout): the
// backdrop, the two name cards, the vs emblem and the countdown box, with every field of
// its PanelMatch set. Its root object is what CanvasController.panelMatch refers to.
PanelMatch& BuildPanelMatch(Scene& scene, GameObject& canvas);

// The coin display (top right), the level display with its fill bar (top left), the frame
// counter and the exit notice, on a canvas of their own drawn over the panels. Fills
// CanvasController's parentMoney, money, parentExp, playerLvl, currentExp, fps, exitText.
// parentMoney and parentExp rest at local (0, 0, 0) under anchors, as the controller's
// slide animations expect.
void BuildHud(Scene& scene, CanvasController& controller);

}  // namespace vt
