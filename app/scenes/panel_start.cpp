
#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "core/CanvasController.h"
#include "menus/PanelStart.h"
#include "menus/UpgradeTuning.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/strings.h"

namespace vt {

namespace {

// Holds bare pointers, which is fine for the string literals LookOf returns. Text built at run
// time would need an owner that lives longer.
struct AbilityLook {
  const char* name;     // key of the caption on the button
  const char* icon;     // sprite stem under assets/sprites/upgrades/
};

// The return after the switch catches a value outside the listed ones, which then gets the damage
// look. A new ability needs its own case here.
AbilityLook LookOf(TypePower t) {
  switch (t) {
    case TypePower::Damage: return {"upgrade.damage", "damage"};
    case TypePower::Critic: return {"upgrade.critic", "critic"};
    case TypePower::Life: return {"upgrade.life", "life"};
    case TypePower::Spin: return {"upgrade.spin", "spin"};
    case TypePower::Shield: return {"upgrade.shield", "shield"};
    case TypePower::Money: return {"upgrade.money", "money"};
  }
  return {"upgrade.damage", "damage"};
}

constexpr glm::vec2 kUpgradeSize{320, 230};

powerButton& MakeUpgradeButton(Scene& s, GameObject& row, const UpgradeTuning& t, glm::vec2 pos) {
  const AbilityLook look = LookOf(t.type);
  const std::string id = std::string("power") + EnumName(t.type);
  ui::Panel(s, row, id + "Shadow", pos + glm::vec2(0, -12), kUpgradeSize, look::kShadow);
  GameObject& o = ui::Node(s, row, id, pos);
  auto& bg = o.Add<Image>();
  bg.size = kUpgradeSize;
  bg.sprite = "upgrades/panel_normal";
  auto& btn = o.Add<Button>();
  btn.size = kUpgradeSize;

  // Icon on the left, name and level beside it, the price along the bottom; each keeps
  // to its own box so long names shrink instead of running into the icon.
  GameObject& icon = ui::Node(s, o, id + "Icon", {-98, 26});
  auto& iconImg = icon.Add<Image>();
  iconImg.size = {92, 92};
  iconImg.sprite = std::string("upgrades/icon_") + look.icon;

  GameObject& name = ui::Label(s, o, id + "Name", Tr(look.name), {52, 50}, 36, Font::Title);
  GameObject& level = ui::Label(s, o, id + "Level", Tr("upgrade.level", {"0"}), {52, 4}, 34, Font::Numbers);
  name.Get<Text>()->size = {200, 50};
  level.Get<Text>()->size = {200, 46};

  const glm::vec2 tagSize{288, 64};
  GameObject& priceTag = ui::Panel(s, o, id + "Price", {0, -70}, tagSize, Color{0, 0, 0, 0.3f});
  look::CoinIcon(s, priceTag, id + "PriceCoin", {-96, 0}, 46);
  GameObject& price = ui::Label(s, priceTag, id + "PriceText", "0", {24, 0}, 40, Font::Numbers, look::kCoin);
  price.Get<Text>()->size = {190, 56};

  GameObject& videoTag = ui::Panel(s, o, id + "Video", {0, -70}, tagSize, look::kPurple);
  GameObject& videoText = ui::Label(s, videoTag, id + "VideoText", Tr("upgrade.freeVideo"), {0, 2}, 34, Font::Title);
  videoText.Get<Text>()->size = {260, 56};

  GameObject& maxBadge = ui::Panel(s, o, id + "Max", {0, -70}, tagSize, look::kOrange);
  GameObject& maxText = ui::Label(s, maxBadge, id + "MaxText", Tr("upgrade.maxLevel"), {0, 2}, 36, Font::Title);
  maxText.Get<Text>()->size = {260, 56};

  // Locked: an opaque cover, so the labels below do not show through, with a
  // padlock (a ring for the shackle, a body over its lower half) above the caption.
  const Color cover = Color::FromBytes(28, 32, 52);
  const Color metal = Color::FromBytes(200, 206, 214);
  GameObject& blocked = ui::Panel(s, o, id + "Blocked", {0, 0}, kUpgradeSize, cover);
  ui::Panel(s, blocked, id + "LockBow", {0, 58}, {58, 58}, metal, "ui/circle");
  ui::Panel(s, blocked, id + "LockHole", {0, 58}, {32, 32}, cover, "ui/circle");
  ui::Panel(s, blocked, id + "Lock", {0, 26}, {78, 60}, metal, "ui/rounded");
  ui::Panel(s, blocked, id + "LockKey", {0, 30}, {12, 22}, cover, "ui/white");
  // Two lines, so the level number is never the part cut for room.
  GameObject& lockText = ui::Label(s, blocked, id + "BlockedText", Tr("upgrade.unlockAt", {"1"}), {0, -64}, 34, Font::Title);
  lockText.Get<Text>()->size = {296, 96};

  // On the top-left corner, over the icon's side: on the right it would touch the caption of
  // the side button above the row.
  GameObject& fresh = ui::Panel(s, o, id + "New", {-kUpgradeSize.x * 0.5f + 78, kUpgradeSize.y * 0.5f - 4}, {148, 56},
                                look::kRed);
  ui::Label(s, fresh, id + "NewText", Tr("upgrade.new"), {0, 2}, 32, Font::Title).Get<Text>()->size = {140, 50};
  fresh.SetActive(false);

  auto& pb = o.Add<powerButton>();
  pb.typePower = t.type;
  pb.newBadge = Handle<GameObject>(fresh);
  pb.button = Handle<Button>(btn);
  pb.panel = Handle<Image>(bg);
  pb.panelNormal = "upgrades/panel_normal";
  pb.panelGrey = "upgrades/panel_grey";
  pb.power = Handle<Image>(iconImg);
  pb.powerNormal = std::string("upgrades/icon_") + look.icon;
  pb.powerGrey = std::string("upgrades/icon_") + look.icon + "_grey";
  pb.startPrice = t.startPrice;
  pb.pricePlus = t.pricePlus;
  pb.pricePanelNormal = Handle<GameObject>(priceTag);
  pb.pricePanelFreeVideo = Handle<GameObject>(videoTag);
  pb.maxLevel = Handle<GameObject>(maxBadge);
  pb.parentBlocked = Handle<GameObject>(blocked);
  pb.textBloqued = Handle<Text>(lockText.Get<Text>());
  pb.levelUnlock = t.levelUnlock;
  Text* levelText = level.Get<Text>();
  if (t.type == TypePower::Critic) {
    // The critic button's level glows gold: its gradient is what SetNormal turns back on.
    levelText->gradient = {true, Color::FromBytes(255, 241, 118), Color::FromBytes(255, 241, 118),
                           Color::FromBytes(255, 143, 0), Color::FromBytes(255, 143, 0)};
  }
  pb.text = {Handle<Text>(levelText), Handle<Text>(price.Get<Text>()), Handle<Text>(name.Get<Text>())};
  btn.Bind(pb, "Compra");
  btn.refusedOperation = "Refused";
  return pb;
}

// A round side button with its icon (drawn by tools/sprites) and a caption under it.
GameObject& SideButton(Scene& s, GameObject& parent, const std::string& name, const std::string& caption, glm::vec2 pos,
                       Color face, const std::string& icon, Component& target, const std::string& op) {
  const glm::vec2 size{150, 150};
  ui::Panel(s, parent, name + "Shadow", pos + glm::vec2(0, -10), size, look::kShadow, "ui/circle");
  GameObject& b = ui::Panel(s, parent, name, pos, size, face, "ui/circle");
  auto& btn = b.Add<Button>();
  btn.size = size;
  btn.reachBelow = 60;  // down to the caption's foot
  btn.Bind(target, op);
  ui::Panel(s, b, name + "Shine", {0, 30}, {100, 50}, Color{1, 1, 1, 0.25f}, "ui/circle");
  ui::Panel(s, b, name + "Icon", {0, 0}, {104, 104}, Color{1, 1, 1, 1}, "icons/side_" + icon);
  // Side buttons sit 120 from the screen's edge: the caption keeps to the button's column.
  ui::Label(s, b, name + "Text", caption, {0, -108}, 34, Font::Title).Get<Text>()->size = {230, 50};
  return b;
}

}  // namespace

GameObject& BuildPanelStart(Scene& s, GameObject& canvas, GameObject* rotatingCamera) {
  GameObject& root = ui::Node(s, canvas, "panelStart", {0, 0});
  auto& ps = root.Add<PanelStart>();
  CanvasController* controller = nullptr;
  if (auto all = s.All<CanvasController>(); !all.empty()) controller = all.front();

  // Name and ranking card.
  GameObject& card = look::Card(s, root, "playerCard", {0, 700}, {900, 150}, look::kCard);
  GameObject& name = ui::Label(s, card, "playerName", Tr("start.player"), {-150, 0}, 62, Font::Title);
  name.Get<Text>()->size = {520, 90};
  // The points keep to the right, with room for five digits at the largest text scale.
  look::TrophyIcon(s, card, "rankingIcon", {165, 4}, 90);
  GameObject& ranking = ui::Label(s, card, "ranking", "0", {318, 0}, 60, Font::Numbers, look::kCoin);
  ranking.Get<Text>()->size = {250, 90};
  ranking.Get<Text>()->align = Align::Right;

  // Side buttons.
  GameObject& share = SideButton(s, root, "buttonShare", Tr("start.share"), {-420, 470}, look::kSky, "share", ps, "ShareIt");
  GameObject& more = SideButton(s, root, "buttonMoreGames", Tr("start.games"), {-420, 230}, look::kPurple, "games", ps, "MoreGames");
  GameObject& shop = SideButton(s, root, "buttonShop", Tr("start.shop"), {420, 470}, look::kOrange, "shop", ps, "OpenShop");
  GameObject* rankingButton = nullptr;
  if (controller) {
    rankingButton = &SideButton(s, root, "buttonRanking", Tr("start.ranking"), {420, 230}, look::kCoin, "ranking",
                                *controller,
                                "ShowPanelRanking");
    SideButton(s, root, "buttonOptions", Tr("start.options"), {420, -10}, Color::FromBytes(120, 144, 156),
               "options", *controller,
               "ShowPanelOptions");
  } else {
    Log("scene: no screen controller yet; the start panel has no ranking and options buttons");
  }
  ps.exclamationShop = Handle<GameObject>(look::Exclamation(s, shop, "exclamationShop", {150, 150}));
  ps.exclamationShare = Handle<GameObject>(look::Exclamation(s, share, "exclamationShare", {150, 150}));
  ps.exclamationBrontivo = Handle<GameObject>(look::Exclamation(s, more, "exclamationBrontivo", {150, 150}));
  GameObject& rankMarkParent = rankingButton ? *rankingButton : root;
  ps.exclamationRanking = Handle<GameObject>(look::Exclamation(s, rankMarkParent, "exclamationRanking", {150, 150}));

  // The upgrade row, two rows of three, in list order.
  GameObject& row = ui::Node(s, root, "powers", {0, 0});
  const auto tuning = LoadUpgradeTuning();
  for (size_t i = 0; i < tuning.size(); ++i) {
    const glm::vec2 pos{-345.0f + 345.0f * static_cast<float>(i % 3), i < 3 ? -260.0f : -515.0f};
    ps.powers.push_back(Handle<powerButton>(MakeUpgradeButton(s, row, tuning[i], pos)));
  }

  // Play.
  GameObject& play = ui::Node(s, root, "buttonPlay", {0, -760});
  ui::Panel(s, play, "buttonPlayShadow", {0, -14}, {600, 180}, look::kShadow);
  ui::ButtonWith(s, play, "buttonPlayFace", Tr("start.play"), {0, 0}, {600, 180}, look::kGrass, ps, "Play");
  ps.buttonPlay = Handle<GameObject>(play);

  ps.ranking = Handle<Text>(ranking.Get<Text>());
  ps.playerName = Handle<Text>(name.Get<Text>());
  ps.camaraRotatoria = Handle<GameObject>(rotatingCamera ? rotatingCamera : &s.Create("camaraRotatoria"));
  return root;
}

}  // namespace vt
