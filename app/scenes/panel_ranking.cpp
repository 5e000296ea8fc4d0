/*
 * Builds the ranking screen: a backdrop, an opaque card with ten ranked rows, the player's own
 * row, and a spinner and a failure box that share one spot over the list. Row makes both kinds of
 * row with dashes for the name and points; the PlayerRanking it returns holds the handles through
 * which picture, name and points can be replaced. PanelRanking collects the ranked rows in order,
 * along with the own row, its position label, the spinner and the failure box. The root is
 * returned inactive.
 */
#include <cmath>

#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "menus/PanelRanking.h"
#include "menus/PlayerRanking.h"
#include "platform/engine/strings.h"

namespace vt {

namespace {

// The card hides the start panel behind it completely.
const Color kOpaqueCard{look::kCard.r, look::kCard.g, look::kCard.b, 1};

constexpr int kRows = 10;
constexpr glm::vec2 kRowSize{880, 104};
// With rows 104 high, a step of 114 leaves a gap of 10. Ten rows put the last centre 1026 below
// the first.
constexpr float kRowStep = 114;

PlayerRanking& Row(Scene& s, GameObject& parent, const std::string& name, glm::vec2 pos, Color face,
                   const std::string& rank) {
  GameObject& row = ui::Panel(s, parent, name, pos, kRowSize, face);
  auto& pr = row.Add<PlayerRanking>();
  // Has to stay the row's first child: BuildPanelRanking reaches the own row's place label through
  // child(0).
  GameObject& place = ui::Label(s, row, name + "Place", rank, {-385, 0}, 48, Font::Numbers, look::kCoin);
  place.Get<Text>()->size = {100, 90};
  GameObject& picture = ui::Panel(s, row, name + "Tank", {-285, 0}, {96, 96}, Color{1, 1, 1, 1}, "skins/base");
  // Left-aligned from beside the picture, stopping short of the trophy.
  GameObject& playerName = ui::Label(s, row, name + "Name", "-", {-40, 0}, 46, Font::Title);
  // The box spans -230 to 150, between the picture's right edge at -237 and the trophy centred on
  // 210.
  playerName.Get<Text>()->size = {380, 90};
  playerName.Get<Text>()->align = Align::Left;
  look::TrophyIcon(s, row, name + "Trophy", {210, 2}, 64);
  GameObject& points = ui::Label(s, row, name + "Points", "-", {335, 0}, 46, Font::Numbers);
  points.Get<Text>()->size = {160, 90};
  points.Get<Text>()->align = Align::Right;
  pr.tank = Handle<Image>(picture.Get<Image>());
  pr.playerName = Handle<Text>(playerName.Get<Text>());
  pr.ranking = Handle<Text>(points.Get<Text>());
  return pr;
}

// Eight dots of falling brightness on a ring; the panel turns it while it is shown.
GameObject& Spinner(Scene& s, GameObject& parent, glm::vec2 pos) {
  GameObject& spin = ui::Node(s, parent, "loading", pos);
  ui::Panel(s, spin, "loadingBack", {0, 0}, {230, 230}, Color{0, 0, 0, 0.45f}, "ui/circle");
  for (int i = 0; i < 8; ++i) {
    const float a = glm::radians(45.0f * static_cast<float>(i));
    // Dot 0 is fully opaque and dot 7 still has 0.23, so the whole ring stays visible. Dot 2, at
    // 90 degrees, sits at the top with 0.78.
    ui::Panel(s, spin, "loadingDot" + std::to_string(i), {70 * std::cos(a), 70 * std::sin(a)}, {36, 36},
              Color{1, 1, 1, 1.0f - 0.11f * static_cast<float>(i)}, "ui/circle");
  }
  return spin;
}

// Where the spinner was: the line that the ranking could not be reached, and a retry.
GameObject& Failed(Scene& s, GameObject& parent, glm::vec2 pos, PanelRanking& panel) {
  // Opaque, so the rows behind never run through the line.
  GameObject& box = ui::Panel(s, parent, "rankingFailed", pos, {820, 400}, Color::FromBytes(22, 28, 58, 255));
  GameObject& line = ui::Label(s, box, "rankingFailedText", Tr("ranking.unreachable"), {0, 70}, 52, Font::Title);
  line.Get<Text>()->size = {760, 170};
  ui::ButtonWith(s, box, "buttonRetry", Tr("ranking.retry"), {0, -105}, {440, 140}, look::kGrass, panel, "Retry");
  // Inactive from the start, while the spinner in the same place is left active under the hidden
  // root.
  box.SetActive(false);
  return box;
}

}  // namespace

GameObject& BuildPanelRanking(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelRanking", {0, 0});
  auto& panel = root.Add<PanelRanking>();

  GameObject& dim = ui::Panel(s, root, "rankingBack", {0, 0}, {kCanvasWidth * 1.2f, kCanvasHeight * 1.2f},
                              Color{0, 0, 0, 0.6f}, "ui/white");
  dim.Get<Image>()->raycastTarget = true;
  GameObject& card = look::Card(s, root, "rankingCard", {0, -30}, {960, 1560}, kOpaqueCard);
  GameObject& title = ui::Panel(s, card, "rankingTitle", {0, 710}, {600, 140}, look::kCoin);
  ui::Label(s, title, "rankingTitleText", Tr("ranking.title"), {0, 4}, 84, Font::Title);

  GameObject& list = ui::Node(s, card, "rows", {0, 560});
  for (int k = 0; k < kRows; ++k) {
    const Color face = k % 2 ? look::kCardLight : Color::FromBytes(48, 62, 112, 255);
    PlayerRanking& row = Row(s, list, "row" + std::to_string(k), {0, -kRowStep * static_cast<float>(k)}, face,
                             std::to_string(k + 1));
    // Index k holds place k + 1, so the order of this list must match the rank labels.
    panel.playersRanking.push_back(Handle<PlayerRanking>(row));
  }

  // The player's own row, set apart in the sky colour, with the position in its first cell.
  ui::Label(s, card, "youCaption", Tr("ranking.you"), {0, -605}, 40, Font::Title, Color{1, 1, 1, 0.8f});
  PlayerRanking& you = Row(s, card, "youRow", {0, -690}, Color::FromBytes(2, 136, 209, 255), "-");
  // Row sets no handle to the place cell in the PlayerRanking it returns, so the cell is fetched
  // by its position among the children.
  GameObject& position = *you.gameObject().child(0);  // the place cell
  position.name = "youPosition";

  // Both come after the rows, so that they are drawn over them.
  GameObject& loading = Spinner(s, card, {0, 40});
  GameObject& failed = Failed(s, card, {0, 40}, panel);

  ui::CloseButton(s, card, "buttonClose", {420, 710}, panel, "Close");

  panel.youPosition = Handle<Text>(position.Get<Text>());
  panel.youPlayerRanking = Handle<PlayerRanking>(you);
  panel.loading = Handle<GameObject>(loading);
  panel.failed = Handle<GameObject>(failed);
  root.SetActive(false);
  return root;
}

}  // namespace vt
