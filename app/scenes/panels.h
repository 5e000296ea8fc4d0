#pragma once
// The builders of the game scene's panels and displays, for the game scene's builder.
// Each panel is made under `canvas` (a screen canvas of the 1080 x 1920 portrait layout)
// and its root object is returned; the caller puts it into the screen controller's
// panel fields. The shop, gift and ranking panels are made hidden and need nothing else
// of the scene at build time: they find the catalogue, the player's skin manager, the
// screen controller, the sound service and the ads service through their instances when
// they run.
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {

class AdManager;
class CanvasController;
class PanelMatch;

// `rotatingCamera` becomes PanelStart.camaraRotatoria; without one an empty stand-in is made.
// The options and ranking buttons are bound to the scene's CanvasController when it has
// been created already (create it first).
GameObject& BuildPanelStart(Scene& scene, GameObject& canvas, GameObject* rotatingCamera = nullptr);
GameObject& BuildPanelEnd(Scene& scene, GameObject& canvas);
GameObject& BuildPanelOptions(Scene& scene, GameObject& canvas);
// The ads service object, with the game ids and test mode from the settings.
AdManager& BuildAdManager(Scene& scene);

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

// Three pages of nine SkinUi cells (SkinUi#k is catalogue position k), the page dots, a
// close button bound to PanelShop.Close, each cell's button bound to SkinUi.Click.
GameObject& BuildPanelShop(Scene& scene, GameObject& canvas);
// Rays, title, the preview picture (`tank`, an Image showing the offered skin), Redeem
// (PanelGift.Redem) and No thanks (PanelGift.NoThanks).
GameObject& BuildPanelGift(Scene& scene, GameObject& canvas);
// Ten PlayerRanking rows, the player's own row with its position label, the loading
// spinner and a close button bound to PanelRanking.Close.
GameObject& BuildPanelRanking(Scene& scene, GameObject& canvas);

}  // namespace vt
