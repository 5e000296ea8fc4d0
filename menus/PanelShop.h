#pragma once
// The skin shop: three pages of nine cells showing the first 27 skins of the catalogue,
// changed by a horizontal swipe, with a row of dots marking the current page.
//
// The swipe: a press stores the pointer's x; while it is held, a drag of 50 pixels or more
// changes the page at once (right: previous page, left: next). One press changes at most
// one page, even when the change is refused at either end; lifting the finger allows the
// next. Only while the panel is shown (its frame step does the check). A page move takes
// 0.25 s; a change during one continues from where that move was going.
//
// A worn skin that has no cell (one only the gift gives) gets no EQUIPPED mark, so a line
// under the cells names it instead.
//
// Keys and pads turn the pages too: Right on the last cell of a row shows the next page with
// the ring on that row's first cell, Left on the first cell the previous page.
#include <vector>

#include "core/Panel.h"
#include "menus/Skin.h"
#include "platform/engine/component.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"

namespace vt {

class PanelShop : public Panel, public FocusPager {
  VT_COMPONENT(PanelShop)
 public:
  static constexpr int kPages = 3;
  static constexpr int kCellsPerPage = 9;
  static constexpr float kPageSpacing = 73;   // local x between pages under pagesParent
  static constexpr float kSwipePixels = 50;

  Handle<GameObject> pagesParent;
  Handle<GameObject> page1;
  Handle<GameObject> page2;
  Handle<GameObject> page3;
  Handle<GameObject> indexParent;
  Color colorBase;
  Color colorCurrentPage;
  int indexCurrentPage = 0;
  bool canChangePage = true;
  float lastPosX = 0;
  std::vector<Skin> skins;
  Handle<GameObject> worn;  // the "WORN: <name>" line, shown while the worn skin has no cell
  Handle<Text> wornText;

  void Activate() override;
  void Close();
  // Shows or hides the worn line for the skin worn now.
  void ShowWorn();

  void OnFrame() override;
  void Describe(Fields& f) override;
  Button* TurnPageFrom(Button& edge, int step) override;

 private:
  void SetSkins();
  void RefreshIndexPage();
  // +1 shows the previous page, -1 the next.
  void ChangePage(int _pageDirection);

  TweenId pageMove_ = 0;
  float pageTarget_ = 0;
};

}  // namespace vt
