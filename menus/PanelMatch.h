#pragma once
// The matchmaking panel: presents the opponent, starts the duel and runs the 60-second
// match countdown, reporting a time-out to the match controller.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

class PanelMatch : public Component {
  VT_COMPONENT(PanelMatch)
 public:
  static Handle<PanelMatch> instance;

  Handle<Text> textTimer;

  void StartPanel();
  std::string GetFinalSkin() const { return finalEnemySkin; }
  void LoadEnemy();
  void StopTimer();

  void OnCreate() override;
  void Describe(Fields& f) override;

 private:
  Routine rutineStartGame();
  Routine rutineTimer();

  RoutineHandle timer;
  int time = 60;
  std::string finalEnemyName;
  std::string finalEnemySkin;
};

}  // namespace vt
