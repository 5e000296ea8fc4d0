/*
 * Lays catalogue skins out over three pages of cells and moves between them by swipe or by key
 * focus. Activate loads the skins, fills the cells and returns to page 0; after that OnFrame and
 * TurnPageFrom both go through ChangePage, which checks the bounds, tweens the strip of pages and
 * repaints the dots. indexCurrentPage changes at once while the strip needs 0.25 s to catch up, so
 * pageTarget_, not the strip's position, tells where a running move will end.
 */
#include "menus/PanelShop.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ProfileKeys.h"
#include "core/SoundManager.h"
#include "menus/CatalogueLookup.h"
#include "menus/SkinUi.h"
#include "menus/SkinsManager.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/strings.h"
#include "platform/prefs/prefs.h"

namespace vt {

namespace {
SoundManager* Sound() { return SoundManager::instance.get(); }
}  // namespace

void PanelShop::Activate() {
  indexCurrentPage = 0;
  RefreshIndexPage();
  if (SkinsManager* catalogue = SkinsManager::instance.get()) skins = catalogue->GetAllSkins();
  else Log("shop: no skin catalogue in this scene; the cells stay as they are");
  // This and ShowWorn both read skins, so the list has to be loaded before them.
  SetSkins();
  ShowWorn();
  if (GameObject* p = pagesParent.get()) {
    // A page move still running from the last visit would pull the pages off page 0.
    scene().tweens().CancelAll(*p);
    p->SetLocalPosition({0, p->localPosition().y, p->localPosition().z});
  }
  gameObject().SetActive(true);
}

void PanelShop::Close() {
  if (auto* s = Sound()) s->PlayClick();
  gameObject().SetActive(false);
}

void PanelShop::SetSkins() {
  const GameObject* pages[kPages] = {page1.get(), page2.get(), page3.get()};
  for (int p = 0; p < kPages; ++p) {
    for (int i = 0; i < kCellsPerPage; ++i) {
      // Cells are numbered through the pages: cell 4 of the second page (p = 1) takes skin 1 * 9 +
      // 4 = 13.
      const size_t position = static_cast<size_t>(p * kCellsPerPage + i);
      GameObject* cell = pages[p] ? pages[p]->child(static_cast<size_t>(i)) : nullptr;
      SkinUi* ui = cell ? cell->Get<SkinUi>() : nullptr;
      if (!ui) {
        Logf("shop: page {} has no cell {}", p + 1, i);
        continue;
      }
      if (position >= skins.size()) {
        Logf("shop: the catalogue has {} skins; cell {} of page {} stays empty", skins.size(), i, p + 1);
        // Skipping leaves the cell untouched, so it keeps whatever it showed before.
        continue;
      }
      ui->SetSkin(skins[position]);
    }
  }
}

void PanelShop::ShowWorn() {
  const std::string id = Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN);
  // Limits the search to skins that have a cell and keeps the end iterator inside the list: 20
  // skins give 20, 40 give 27.
  const size_t cells = std::min(skins.size(), static_cast<size_t>(kPages * kCellsPerPage));
  const bool hasCell = std::any_of(skins.begin(), skins.begin() + static_cast<std::ptrdiff_t>(cells),
                                   [&](const Skin& s) { return s.id == id; });
  // An id unknown to the catalogue gets no line either.
  const bool show = !hasCell && FindInCatalogue(id);
  if (GameObject* w = worn.get()) w->SetActive(show);
  if (Text* t = wornText.get(); t && show) {
    std::string name = id;
    // The cast matters: toupper is undefined for a negative char other than EOF, which bytes
    // outside ASCII can be.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t->text = Tr("shop.worn", {name});
  }
}

void PanelShop::RefreshIndexPage() {
  GameObject* dots = indexParent.get();
  if (!dots) return;
  for (size_t i = 0; i < dots->childCount(); ++i)
    if (GameObject* d = dots->child(i))
      if (Image* img = d->Get<Image>()) img->color = colorBase;
  // A negative index cast to size_t would become a huge one, so it is ruled out first.
  if (indexCurrentPage >= 0)
    if (GameObject* d = dots->child(static_cast<size_t>(indexCurrentPage)))
      if (Image* img = d->Get<Image>()) img->color = colorCurrentPage;
}

void PanelShop::OnFrame() {
  const Input& in = TheInput();
  if (in.PointerDown()) lastPosX = in.PointerPosition().x;
  if (in.PointerHeld() && canChangePage) {
    // The distance is measured from the press, not from the last frame, so a slow drag adds up
    // too. Pressed at 300 and now at 360, d is -60 and ChangePage(1) goes back a page.
    const float d = lastPosX - in.PointerPosition().x;
    if (std::abs(d) >= kSwipePixels && d <= 0) ChangePage(1);
    else if (std::abs(d) >= kSwipePixels && d >= 0) ChangePage(-1);
  }
  if (in.PointerUp()) canChangePage = true;
}

void PanelShop::ChangePage(int _pageDirection) {
  // Set before the bounds check, so a refused swipe at either end uses up the press instead of
  // trying again every frame.
  canChangePage = false;
  // The direction is that of the strip, opposite to the index: +1 moves the strip right and lowers
  // the page number.
  const int next = indexCurrentPage - _pageDirection;
  if (next < 0 || next >= kPages) return;
  if (auto* s = Sound()) s->PlayClick();
  if (GameObject* p = pagesParent.get()) {
    // A move still running is replaced and its end taken as the start: two moves on the
    // same axis would fight, and a target read from half-way would leave the pages off
    // their places for good.
    Tweens& tw = scene().tweens();
    const bool moving = tw.IsRunning(pageMove_);
    tw.Cancel(pageMove_);
    // Going from page 0 to 1 aims at -73. A second change made while the strip is at -40 aims at
    // -146, not at -113.
    pageTarget_ = (moving ? pageTarget_ : p->localPosition().x) + kPageSpacing * static_cast<float>(_pageDirection);
    pageMove_ = tw.MoveLocalX(*p, pageTarget_, 0.25).id();
  }
  indexCurrentPage = next;
  RefreshIndexPage();
}

// Finds the button that takes the focus on the neighbouring page and only then turns to it. Every
// nullptr return comes before ChangePage, so a failed search leaves the page as it was.
Button* PanelShop::TurnPageFrom(Button& edge, int step) {
  GameObject* pages[kPages] = {page1.get(), page2.get(), page3.get()};
  const int next = indexCurrentPage + step;
  if (indexCurrentPage < 0 || indexCurrentPage >= kPages || next < 0 || next >= kPages) return nullptr;
  GameObject* here = pages[indexCurrentPage];
  GameObject* there = pages[next];
  // Only a button placed directly on the current page can turn it.
  if (!here || !there || edge.gameObject().parent().get() != here) return nullptr;
  // The same row there: its first cell going right, its last going left.
  const float row = edge.gameObject().localPosition().y;
  Button* to = nullptr;
  for (size_t i = 0; i < there->childCount(); ++i) {
    GameObject* cell = there->child(i);
    Button* b = cell ? cell->Get<Button>() : nullptr;
    // Cells count as one row when their heights differ by no more than 1 unit; cells that are
    // switched off or have no button cannot take the focus.
    if (!b || !cell->activeSelf() || std::abs(cell->localPosition().y - row) > 1) continue;
    const float x = cell->localPosition().x;
    if (!to || (step > 0 ? x < to->gameObject().localPosition().x : x > to->gameObject().localPosition().x)) to = b;
  }
  if (!to) return nullptr;
  // A key is no press: the swipe's one-page-a-press lock stays as the finger left it.
  const bool couldSwipe = canChangePage;
  // The signs are opposite: step +1 means the next page, which ChangePage calls -1.
  ChangePage(-step);
  canChangePage = couldSwipe;
  return to;
}

void PanelShop::Describe(Fields& f) {
  f("pagesParent", pagesParent)("page1", page1)("page2", page2)("page3", page3)("indexParent", indexParent);
  f("colorBase", colorBase)("colorCurrentPage", colorCurrentPage)("indexCurrentPage", indexCurrentPage);
  f("canChangePage", canChangePage)("lastPosX", lastPosX)("skins", skins)("worn", worn)("wornText", wornText);
  f.Op("Activate", [this] { Activate(); });
  f.Op("Close", [this] { Close(); });
  f.Op("SetSkins", this, &PanelShop::SetSkins);
  f.Op("RefreshIndexPage", this, &PanelShop::RefreshIndexPage);
  f.Op("ChangePage", this, &PanelShop::ChangePage);
}

}  // namespace vt
