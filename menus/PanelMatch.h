#pragma once
// The matchmaking panel: flickers random letters while it asks the name server for an
// opponent name and skin, reveals the opponent when the match controller calls LoadEnemy,
// fades the backdrop, starts the duel and then runs the 60-second match countdown,
// reporting a time-out to the match controller.
//
// States: hidden (inactive until StartPanel), searching (letters, typing loop, the name
// request maybe pending), revealing (cards leave, emblem bursts, about 1.5 s + 30 frames),
// counting (from StartGame until StopTimer or the time-out), stopped (the countdown box
// stays in view until the scene reloads). The name request is never cancelled: an answer
// that comes after LoadEnemy only overwrites finalEnemyName/finalEnemySkin, unseen.
#include <string>

#include "core/DrawnRules.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

class PanelMatch : public Component {
  VT_COMPONENT(PanelMatch)
 public:
  static Handle<PanelMatch> instance;

  static constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_?!$&";  // 41
  static constexpr Color kTimerYellow{1, 0.9215686f, 0.0156863f, 1};
  static constexpr Color kTimerRed{1, 0, 0, 1};

  Handle<GameObject> you;
  Handle<GameObject> enemy;
  Handle<Text> yourName;
  Handle<GameObject> yourCaption;  // "YOU" over the card: hidden while the name says it
  Handle<Text> enemyName;
  Handle<GameObject> vs;
  Handle<GameObject> back;
  Handle<Image> backImage;
  Handle<GameObject> parentTimer;
  Handle<Text> textTimer;

  void StartPanel();
  // The skin id the name server sent, "" when none came (the enemy skin manager then draws).
  std::string GetFinalSkin();
  void LoadEnemy();
  void StopTimer();
  // The end panel's card is coming: the countdown box, whatever it shows, goes.
  void HideTimer();

  // The name request's address for a user id (percent-encoded into the query).
  static std::string NameRequestUrl(const std::string& userId);

  void OnCreate() override;
  void Describe(Fields& f) override;

 private:
  Routine rutineRandomWords();
  Routine rutineGetRandomNameServer();
  Routine rutineStartGame();
  Routine rutineTimer();
  void TweenLater(const Handle<GameObject>& target, double delay, std::function<void(GameObject&)> start);

  RoutineHandle timer;
  int time = Rules().clockSeconds;  // seconds of the match clock
  std::string finalEnemyName;
  std::string finalEnemySkin;
  RoutineHandle rutineVarRandomWords;
};

}  // namespace vt
