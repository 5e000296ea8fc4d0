#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "menus/PanelMatch.h"
#include "platform/engine/strings.h"

namespace vt {
namespace {

const Color kYouBlue = Color::FromBytes(30, 136, 229);
const Color kEnemyRed = Color::FromBytes(229, 57, 53);

// A name card: a shadowed face, a caption strip and the big name label. Returns the card
// (the object that flies off) and its name label. The caption sits on the card's outer
// edge (`captionSide` 1 above, -1 below), so the gap between the cards stays free for the
// VS badge at its fullest.
struct NameCard {
  GameObject* card;
  Text* name;
  GameObject* caption;
};

NameCard Card(Scene& s, GameObject& parent, const std::string& id, const std::string& caption, glm::vec2 pos,
              Color face, float captionSide) {
  GameObject& card = ui::Node(s, parent, id, pos);
  look::HeldCard(s, card, id + "Face", {0, 0}, {860, 240}, face);
  ui::Panel(s, card, id + "Shine", {0, 96}, {820, 26}, Color{1, 1, 1, 0.18f});
  GameObject& strip = ui::Panel(s, card, id + "Caption", {0, 150 * captionSide}, {360, 70}, look::kCard);
  ui::Label(s, strip, id + "CaptionText", caption, {0, 2}, 40, Font::Title, look::kCoin);
  GameObject& name = ui::Label(s, card, id + "Name", "", {0, -10}, 92, Font::Title);
  name.Get<Text>()->size = {820, 140};
  return {&card, name.Get<Text>(), &strip};
}

}  // namespace

PanelMatch& BuildPanelMatch(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelMatch", {0, 0});
  auto& pm = root.Add<PanelMatch>();

  GameObject& back = ui::Panel(s, root, "back", {0, 0}, {kCanvasWidth, kCanvasHeight},
                               Color{0.03f, 0.05f, 0.12f, 0.86f}, "ui/white");
  back.Get<Image>()->raycastTarget = true;  // nothing behind it is pressed while matching
  NameCard enemy = Card(s, back, "enemy", Tr("match.opponent"), {0, 300}, kEnemyRed, 1);
  // On the opponent's card, so it flies off with the cards instead of lingering over the
  // duel while the backdrop fades.
  ui::Label(s, *enemy.card, "searchTitle", Tr("match.searching"), {0, 310}, 64, Font::Title, look::kSky);
  NameCard you = Card(s, back, "you", Tr("match.you"), {0, -300}, kYouBlue, -1);

  // Small at rest: the reveal scales it to 4.5, and then it must fit between the cards.
  GameObject& vs = ui::Node(s, back, "vs", {0, 0});
  ui::Panel(s, vs, "vsRing", {0, 0}, {46, 46}, Color::FromBytes(230, 81, 0), "ui/circle");
  ui::Panel(s, vs, "vsDisc", {0, 0}, {39, 39}, look::kCoin, "ui/circle");
  GameObject& vsText = ui::Label(s, vs, "vsText", Tr("match.vs"), {0, 1}, 21, Font::Title);
  vsText.Get<Text>()->size = {36, 30};

  // Below the level and coin pills, which overshoot towards the middle as they slide in.
  GameObject& timerBox = ui::Panel(s, root, "parentTimer", {0, 736}, {280, 136}, Color{0, 0, 0, 0.5f});
  GameObject& clock = ui::Panel(s, timerBox, "clockIcon", {-92, 0}, {58, 58}, Color{1, 1, 1, 0.85f}, "ui/circle");
  ui::Panel(s, clock, "clockHand", {0, 8}, {8, 24}, look::kCard, "ui/white");
  GameObject& digits = ui::Label(s, timerBox, "textTimer", "60", {34, 0}, 96, Font::Numbers);
  digits.Get<Text>()->size = {180, 126};

  pm.you = Handle<GameObject>(*you.card);
  pm.enemy = Handle<GameObject>(*enemy.card);
  pm.yourName = Handle<Text>(you.name);
  pm.yourCaption = Handle<GameObject>(*you.caption);
  pm.enemyName = Handle<Text>(enemy.name);
  pm.vs = Handle<GameObject>(vs);
  pm.back = Handle<GameObject>(back);
  pm.backImage = Handle<Image>(back.Get<Image>());
  pm.parentTimer = Handle<GameObject>(timerBox);
  pm.textTimer = Handle<Text>(digits.Get<Text>());
  return pm;
}

}  // namespace vt
