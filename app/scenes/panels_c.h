#pragma once
// Builders of the shop, the gift panel and the ranking panel, for the game scene's builder.
// Each panel is made under `canvas` (a screen canvas of the 1080 x 1920 portrait layout),
// hidden, and its root object is returned: the caller puts it into the screen controller's
// panelShop / panelGift / panelRanking. Needs nothing else of the scene at build time; the
// panels find the catalogue, the player's skin manager, the screen controller, the sound
// service and the ads service through their instances when they run.
namespace vt {

class GameObject;
class Scene;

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
