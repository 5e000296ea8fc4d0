#pragma once
// The end-of-match panel: victory or defeat, the animated tally that writes the match's
// result, experience, ranking points and coins into the profile, the video multiplier
// (a sweeping arrow stopped by the player) and Continue, which reloads the scene.
#include "core/Panel.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt {

class PanelEnd : public Panel {
  VT_COMPONENT(PanelEnd)
 public:
  static Handle<PanelEnd> instance;

  Handle<GameObject> panel;
  Handle<Image> back;
  Handle<GameObject> LosePanel;
  Handle<GameObject> WinPanel;
  Handle<GameObject> expParent;
  Handle<Text> expText;
  Handle<GameObject> copasParent;
  Handle<Text> copasText;
  // Ranking points won are drawn in the gain colour, points lost in the loss colour.
  Color copasGainColor{1, 0.79f, 0.16f, 1};
  Color copasLossColor{0.94f, 0.33f, 0.31f, 1};
  Handle<GameObject> damageParent;
  Handle<GameObject> winParent;
  Handle<GameObject> moneyParent;
  Handle<GameObject> totalParent;
  Handle<Text> damage;
  Handle<Text> win;
  Handle<Text> moneyBonus;
  Handle<Text> total;
  Handle<GameObject> videoBonus;
  Handle<Slider> videoBonusSlider;
  glm::vec2 speedFlecha{0.5f, 1.0f};
  int multiplierBonus = 1;
  int totalTotal = 0;
  bool bonusUsed = false;
  Handle<GameObject> ok;
  Template coinUi;
  Handle<GameObject> pointExtiCoins;
  bool winner = false;
  RoutineHandle routineVariableVideoBonus;
  // The banner that pops up with the experience when the match brought a new level.
  Handle<GameObject> levelUp;
  Handle<Text> levelUpText;

  // The multiplier for an arrow stopped at `v`: x2 at the ends, x5 in the middle, x3 between.
  static int MultiplierFor(float v);

  void Activate() override;
  void ClickStopVideoBonus();
  bool ConfirmAds();  // true when it paid
  void Continue();
  virtual int GetHabilityMoneyLvl();

  void OnCreate() override;
  void Describe(Fields& f) override;

 private:
  void CreateCoins(int _cantity);
  Routine rutineActivate();
  Routine rutineVideoBonus();
  Routine rutineBonusClick();
  Routine rutineContinue();

  // The whole tally, worked out and stored in one transaction when the panel opens, so a
  // crash never leaves a match counted and unpaid; the sequence only shows it.
  struct Tally {
    bool won = false;
    int exp = 0;
    int rankingPoints = 0;  // added after a win, taken off after a defeat
    int damage = 0, winBonus = 0, moneyBonus = 0, total = 0;
    int newLevel = 0;  // the level reached, or 0 when the match brought none
  };
  void StoreTally();

  Tally tally_;
  bool activated = false;   // the tally runs once per match
  bool bonusPaid = false;   // the multiplier pays once per match
  bool continuing = false;
};

}  // namespace vt
