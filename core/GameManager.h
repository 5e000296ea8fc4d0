#pragma once
// The match controller: runs one match from Play to the first death, holds the game's
// tuning constants (as MatchTuning), settles a time-out by remaining life and makes up opponent names.
// The scene is reloaded after every match, so one controller lives for one match.
#include <string>
#include <vector>

#include "core/Tuning.h"
#include "duel/TypeTank.h"
#include "platform/engine/component.h"

namespace vt {

class Tank;
class TankEnemy;
class SkinManagerEnemy;

class GameManager : public Component, public MatchTuning {
  VT_COMPONENT(GameManager)
 public:
  static Handle<GameManager> instance;

  GameManager();

  Handle<Tank> tankYou;
  Handle<TankEnemy> tankEnemy;
  Handle<SkinManagerEnemy> skinManagerEnemy;

  void StartGameButonPlay();
  void StartGame();
  void TankDied(TypeTank _typeTank);
  void TimerOut();
  void AddDamageOtherTankValue(int _damage);
  int GetDamageToOtherTank() const { return damageToOtherTank; }
  TypeTank GetWinnerGame() const { return winner; }  // the tank that died; see `winner`
  std::string RandomName();
  bool IsSomeoneDead() const { return someoneIsDead; }

  static constexpr int kBasicNameCount = 34;

  void OnCreate() override;
  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  Routine rutineStartGame();
  void CheckReview();
  Routine rutineReview();

  bool someoneIsDead = false;
  // Despite its name, the tank that died: TankDied stores its argument here, so the player
  // won when it reads Enemy (PanelEnd's tally and the simulator read it that way). The
  // stored data and the scenario files know it by this name and meaning.
  TypeTank winner = TypeTank::Player;
  int damageToOtherTank = 0;
  std::vector<std::string> basicNames;
};

}  // namespace vt
