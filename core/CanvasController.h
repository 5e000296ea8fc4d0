#pragma once
// The screen controller of the game scene. It holds the keys of the player profile (as
// ProfileKeys), the first-run defaults, and the money and experience operations; it opens the panels the
// match controller asks for and reloads the scene after a match.
#include <memory>
#include <string>

#include "core/ProfileKeys.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"
#include "platform/services/review.h"

namespace vt {

class Panel;

class CanvasController : public Component, public ProfileKeys {
  VT_COMPONENT(CanvasController)
 public:
  static Handle<CanvasController> instance;

  Handle<GameObject> panelStart;
  Handle<GameObject> panelMatch;
  Handle<GameObject> panelShop;
  Handle<GameObject> panelEnd;
  Handle<GameObject> panelGift;
  Handle<GameObject> panelOptions;
  Handle<GameObject> panelRanking;
  Handle<GameObject> parentMoney;
  Handle<Text> money;
  Handle<GameObject> parentExp;
  Handle<Text> playerLvl;
  Handle<Image> currentExp;
  Handle<Text> fps;
  Handle<GameObject> exitText;

  void ShowPanelMatch();
  void ShowPanelEnd();
  void ShowPanelGift();
  void ShowShop();
  void ShowPanelOptions();
  void ShowPanelRanking();
  void ResetScene();
  void ButtonTestAddThings();

  int GetCurrentMoney();
  void AddMoney(int _cantity);
  void MoneyRest(int _cantity);
  void AddExp(int _newExp);
  // The write halves of AddMoney and AddExp, for the end panel: it stores the whole tally
  // when it opens and moves the counters later, as it counts, with MoneyRefresh and
  // RefreshExp (which show what the store holds).
  void StoreMoney(int _cantity);
  void StoreExp(int _newExp);
  void MoneyRefresh();
  void RefreshExp();

  // Both first-run blocks; the creation step runs it at every scene load.
  static void FirstRunInitialisation();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  int MaxExpLvl();
  void checkRate();
  Routine rutineCanExit();
  Routine rutineRequestReview();
  // The panel component on `panel`'s object, or null when the scene has none there.
  static Panel* PanelOf(const Handle<GameObject>& panel);
  // Activates it, or logs that `what` is not in this scene.
  static void ShowPanel(const Handle<GameObject>& panel, const char* what);

  ReviewFlow* _reviewManager = nullptr;  // the process-wide review service, while a prompt runs
  std::shared_ptr<ReviewInfo> _playReviewInfo;
  bool canExit = false;
};

}  // namespace vt
