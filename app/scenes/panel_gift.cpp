/*
 * Builds the gift screen under the canvas: a dimmed backdrop, a fan of light beams, a title
 * ribbon, a tank picture and two buttons. The PanelGift component goes on the root first, because
 * both buttons are bound to it by operation name. Handles to the finished nodes are then stored in
 * it, and the root is returned inactive, so it has to be activated before the screen shows.
 */
#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "menus/PanelGift.h"
#include "platform/engine/strings.h"

namespace vt {

GameObject& BuildPanelGift(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelGift", {0, 0});
  auto& gift = root.Add<PanelGift>();

  GameObject& dim = ui::Panel(s, root, "giftBack", {0, 0}, {kCanvasWidth * 1.2f, kCanvasHeight * 1.2f},
                              Color{0.02f, 0.04f, 0.12f, 0.93f}, "ui/white");
  dim.Get<Image>()->raycastTarget = true;

  // Twelve soft beams from six long bars through the centre.
  GameObject& rays = ui::Node(s, root, "rayos", {0, 120});
  for (int i = 0; i < 6; ++i) {
    GameObject& beam = ui::Panel(s, rays, "ray" + std::to_string(i), {0, 0}, {120, 1250},
                                 Color::FromBytes(255, 224, 130, 70), "ui/white");
    // Each bar is centred on the pivot, so it makes two opposite beams: bar 1 covers 30 and 210
    // degrees. The six steps end at 150; a seventh would fall on bar 0 again.
    beam.SetLocalEuler({0, 0, 30.0f * static_cast<float>(i)});
  }
  ui::Panel(s, rays, "rayGlow", {0, 0}, {620, 620}, Color::FromBytes(255, 236, 179, 90), "ui/circle");

  GameObject& title = ui::Node(s, root, "title", {0, 640});
  ui::Panel(s, title, "titleShadow", {0, -12}, {940, 170}, look::kShadow);
  ui::Panel(s, title, "titleRibbon", {0, 0}, {940, 170}, look::kPurple);
  GameObject& titleText = ui::Label(s, title, "titleText", Tr("gift.title"), {0, 6}, 100, Font::Title, look::kCoin);
  titleText.Get<Text>()->size = {920, 150};

  GameObject& tank = ui::Panel(s, root, "tank", {0, 120}, {600, 600}, Color{1, 1, 1, 1}, "skins/base");

  GameObject& redem = ui::Node(s, root, "redem", {0, -420});
  ui::Panel(s, redem, "redemShadow", {0, -14}, {620, 190}, look::kShadow);
  GameObject& redemButton = ui::ButtonWith(s, redem, "buttonRedem", "", {0, 0}, {620, 190}, look::kGrass, gift, "Redem");
  // The label box spans -150 to 290 and the badge -275 to -165, which leaves 15 units between
  // them.
  GameObject& redemText = ui::Label(s, redemButton, "redemText", Tr("gift.redeem"), {70, 4}, 84, Font::Title);
  redemText.Get<Text>()->size = {440, 150};  // clear of the video badge at any text scale
  // A "play video" badge: a light disc with the play sign.
  GameObject& badge = ui::Panel(s, redemButton, "videoBadge", {-220, 0}, {110, 110}, Color{1, 1, 1, 0.95f}, "ui/circle");
  GameObject& play = ui::Label(s, badge, "videoBadgePlay", "\u25B6", {6, 2}, 64, Font::Numbers, look::kGrass);
  play.Get<Text>()->size = {90, 90};
  play.Get<Text>()->outline = 0;

  GameObject& noThanks = ui::Node(s, root, "noThanks", {0, -790});
  GameObject& noButton =
      ui::ButtonWith(s, noThanks, "buttonNoThanks", "", {0, 0}, {420, 120}, Color{1, 1, 1, 0.12f}, gift, "NoThanks");
  GameObject& noText = ui::Label(s, noButton, "noThanksText", Tr("gift.noThanks"), {0, 2}, 56, Font::Title, Color{1, 1, 1, 0.85f});
  noText.Get<Text>()->size = {400, 100};

  // The title and redeem handles point at the wrapper nodes, so moving or hiding one takes its
  // shadow along.
  gift.title = Handle<GameObject>(title);
  gift.rayos = Handle<GameObject>(rays);
  gift.tank = Handle<GameObject>(tank);
  gift.redem = Handle<GameObject>(redem);
  gift.noThanks = Handle<GameObject>(noThanks);
  root.SetActive(false);
  return root;
}

}  // namespace vt
