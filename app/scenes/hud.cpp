#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "core/CanvasController.h"
#include "platform/engine/strings.h"

namespace vt {
namespace {

const Color kLevelBlue = Color::FromBytes(66, 165, 245);

// The two pills keep to the top corners, above the match timer: sliding in elastically
// they overshoot a third of their way towards the middle.
GameObject& CoinDisplay(Scene& s, GameObject& canvas) {
  GameObject& anchor = ui::Node(s, canvas, "parentMoneyAnchor", {318, 884});
  GameObject& group = ui::Node(s, anchor, "parentMoney", {0, 0});
  look::HeldCard(s, group, "moneyCard", {10, 0}, {340, 112}, look::kGlass);
  look::MarkedCoinIcon(s, group, "coinIcon", {-108, 0}, 92);
  return group;
}

GameObject& LevelDisplay(Scene& s, GameObject& canvas) {
  GameObject& anchor = ui::Node(s, canvas, "parentExpAnchor", {-318, 884});
  GameObject& group = ui::Node(s, anchor, "parentExp", {0, 0});
  look::HeldCard(s, group, "expCard", {-10, 0}, {340, 112}, look::kGlass);
  ui::Panel(s, group, "expTrack", {45, -4}, {200, 34}, Color{0, 0, 0, 0.5f}, "ui/rounded");
  ui::Label(s, group, "expCaption", Tr("hud.level"), {45, 30}, 34, Font::Title, Color{1, 1, 1, 0.85f});
  return group;
}

}  // namespace

void BuildHud(Scene& s, CanvasController& cc) {
  GameObject& canvas = s.Create("hud");
  canvas.Add<Canvas>().sortOrder = 30;

  GameObject& money = CoinDisplay(s, canvas);
  // All the room right of the coin: six digits stay whole at the largest text scale.
  GameObject& moneyLabel = ui::Label(s, money, "money", "0", {62, 0}, 56, Font::Numbers);
  moneyLabel.Get<Text>()->size = {236, 100};

  GameObject& exp = LevelDisplay(s, canvas);
  GameObject& fill = ui::Panel(s, exp, "currentExp", {45, -4}, {190, 24}, kLevelBlue, "ui/white");
  fill.Get<Image>()->filled = true;
  ui::Panel(s, exp, "levelBadgeRing", {-130, 0}, {112, 112}, Color::FromBytes(21, 101, 192), "ui/circle");
  ui::Panel(s, exp, "levelBadge", {-130, 0}, {94, 94}, kLevelBlue, "ui/circle");
  GameObject& level = ui::Label(s, exp, "playerLvl", "1", {-130, 2}, 56, Font::Numbers);
  level.Get<Text>()->size = {100, 90};

  GameObject& fps = ui::Label(s, canvas, "fps", "60", {480, -925}, 34, Font::Numbers, Color{1, 1, 1, 0.55f});

  // One object for the notice and its shadow, so showing, hiding and scaling take both.
  GameObject& exitText = ui::Node(s, canvas, "exitText", {0, -560});
  look::HeldCard(s, exitText, "exitCard", {0, 0}, {820, 130}, Color{0.05f, 0.07f, 0.16f, 0.9f});
  ui::Label(s, exitText, "exitLabel", Tr("hud.exit"), {0, 2}, 52, Font::Title).Get<Text>()->size = {780, 110};

  cc.parentMoney = Handle<GameObject>(money);
  cc.money = Handle<Text>(moneyLabel.Get<Text>());
  cc.parentExp = Handle<GameObject>(exp);
  cc.playerLvl = Handle<Text>(level.Get<Text>());
  cc.currentExp = Handle<Image>(fill.Get<Image>());
  cc.fps = Handle<Text>(fps.Get<Text>());
  cc.exitText = Handle<GameObject>(exitText);
}

}  // namespace vt
