#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "menus/PanelShop.h"
#include "menus/SkinUi.h"
#include "platform/engine/strings.h"

namespace vt {

namespace {

// The card hides the start panel behind it completely.
const Color kOpaqueCard{look::kCard.r, look::kCard.g, look::kCard.b, 1};

constexpr glm::vec2 kCellSize{280, 310};
// Exceeds the cell size by 20 both ways, which is the gap between neighbouring cells.
constexpr glm::vec2 kCellStep{300, 330};
// Pages stand kPageSpacing units apart under pagesParent; this scale makes that one page
// width on the canvas, and each page undoes it so its cells are laid out in canvas units.
constexpr float kPageWidth = 1000;
// With a spacing of 73 the scale is about 13.7.
constexpr float kPagesScale = kPageWidth / PanelShop::kPageSpacing;

// A padlock from shapes: the shackle ring behind a rounded body.
void Padlock(Scene& s, GameObject& parent, glm::vec2 pos) {
  GameObject& lock = ui::Node(s, parent, "padlock", pos);
  ui::Panel(s, lock, "padlockShackle", {0, 26}, {64, 70}, Color::FromBytes(207, 216, 220), "ui/circle");
  // The ring is not really hollow: a smaller dark disc over the light one makes the hole, and the
  // body, drawn last, covers the lower part of both.
  ui::Panel(s, lock, "padlockHole", {0, 24}, {36, 44}, Color::FromBytes(30, 38, 66), "ui/circle");
  ui::Panel(s, lock, "padlockBody", {0, -14}, {88, 66}, Color::FromBytes(255, 193, 7), "ui/rounded");
  ui::Panel(s, lock, "padlockKey", {0, -14}, {16, 28}, Color::FromBytes(121, 85, 72), "ui/rounded");
}

SkinUi& Cell(Scene& s, GameObject& page, int index) {
  const int col = index % 3, row = index / 3;
  const glm::vec2 pos{(col - 1) * kCellStep.x, (1 - row) * kCellStep.y};
  GameObject& cell = ui::Panel(s, page, "skinCell", pos, kCellSize, look::kCardLight);
  auto& skinUi = cell.Add<SkinUi>();
  auto& button = cell.Add<Button>();
  button.size = kCellSize;
  button.Bind(skinUi, "Click");
  button.inSwipeView = true;

  ui::Panel(s, cell, "cellFace", {0, 0}, kCellSize - glm::vec2(22, 22), Color::FromBytes(232, 240, 254));
  GameObject& picture = ui::Panel(s, cell, "skinImage", {0, 12}, {250, 250}, Color{1, 1, 1, 1}, "skins/base");

  GameObject& block = ui::Panel(s, cell, "block", {0, 0}, kCellSize - glm::vec2(22, 22), Color{0.08f, 0.1f, 0.2f, 0.45f});
  Padlock(s, block, {0, 40});

  GameObject& price = ui::Panel(s, cell, "price", {0, -112}, {200, 70}, Color{0.1f, 0.12f, 0.25f, 0.9f});
  look::CoinIcon(s, price, "priceCoin", {-58, 0}, 48);
  GameObject& priceText = ui::Label(s, price, "priceText", "0K", {22, 0}, 46, Font::Numbers, look::kCoin);
  priceText.Get<Text>()->size = {120, 64};

  GameObject& worn = ui::Panel(s, cell, "equipped", {0, -112}, {230, 70}, look::kGrass);
  ui::Label(s, worn, "equippedText", Tr("shop.equipped"), {0, 2}, 40, Font::Title).Get<Text>()->size = {220, 64};
  worn.SetActive(false);
  skinUi.equipped = Handle<GameObject>(worn);
  skinUi.borde = Handle<Image>(cell.Get<Image>());
  skinUi.colorBase = look::kCardLight;
  skinUi.colorOwned = look::kGrass;
  skinUi.skinImage = Handle<Image>(picture.Get<Image>());
  skinUi.block = Handle<GameObject>(block);
  skinUi.price = Handle<GameObject>(price);
  skinUi.priceText = Handle<Text>(priceText.Get<Text>());
  return skinUi;
}

}  // namespace

GameObject& BuildPanelShop(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelShop", {0, 0});
  auto& shop = root.Add<PanelShop>();

  GameObject& dim = ui::Panel(s, root, "shopBack", {0, 0}, {kCanvasWidth * 1.2f, kCanvasHeight * 1.2f},
                              Color{0, 0, 0, 0.6f}, "ui/white");
  dim.Get<Image>()->raycastTarget = true;
  // From edge to edge and from under the pills to below PLAY: every part of the start
  // panel is behind it.
  GameObject& card = look::Card(s, root, "shopCard", {0, -30}, {kCanvasWidth, 1700}, kOpaqueCard);
  GameObject& title = ui::Panel(s, card, "shopTitle", {0, 760}, {560, 140}, look::kOrange);
  ui::Label(s, title, "shopTitleText", Tr("shop.title"), {0, 4}, 84, Font::Title);
  ui::Label(s, card, "shopHint", Tr("shop.hint"), {0, 630}, 40, Font::Title, Color{1, 1, 1, 0.75f});

  // Pages: a scaled view so the pages' 73-unit spacing is a page width on screen.
  GameObject& view = ui::Node(s, card, "pagesView", {0, -10});
  view.SetLocalScale(glm::vec3(kPagesScale, kPagesScale, 1));
  GameObject& pagesParent = ui::Node(s, view, "pagesParent", {0, 0});
  GameObject* pages[PanelShop::kPages];
  for (int p = 0; p < PanelShop::kPages; ++p) {
    GameObject& page = ui::Node(s, pagesParent, "page" + std::to_string(p + 1),
                                {PanelShop::kPageSpacing * static_cast<float>(p), 0});
    page.SetLocalScale(glm::vec3(1 / kPagesScale, 1 / kPagesScale, 1));
    for (int i = 0; i < PanelShop::kCellsPerPage; ++i) Cell(s, page, i);
    pages[p] = &page;
  }

  GameObject& dots = ui::Node(s, card, "indexParent", {0, -660});
  for (int p = 0; p < PanelShop::kPages; ++p)
    ui::Panel(s, dots, "dot" + std::to_string(p), {(p - 1) * 80.0f, 0}, {44, 44}, Color{1, 1, 1, 1}, "ui/circle");

  // Between the cells and the dots: names a worn skin that has no cell.
  GameObject& worn = ui::Panel(s, card, "worn", {0, -575}, {700, 72}, look::kGrass, "ui/rounded");
  GameObject& wornText = ui::Label(s, worn, "wornText", "", {0, 2}, 40, Font::Title);
  wornText.Get<Text>()->size = {680, 68};
  worn.SetActive(false);

  ui::CloseButton(s, card, "buttonClose", {430, 760}, shop, "Close");

  shop.pagesParent = Handle<GameObject>(pagesParent);
  shop.page1 = Handle<GameObject>(pages[0]);
  shop.page2 = Handle<GameObject>(pages[1]);
  shop.page3 = Handle<GameObject>(pages[2]);
  shop.indexParent = Handle<GameObject>(dots);
  shop.colorBase = Color{1, 1, 1, 0.35f};
  shop.colorCurrentPage = look::kCoin;
  shop.worn = Handle<GameObject>(worn);
  shop.wornText = Handle<Text>(wornText.Get<Text>());
  root.SetActive(false);
  return root;
}

}  // namespace vt
