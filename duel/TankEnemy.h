#pragma once
// The opponent's tank: levels drawn from the player's progress at each match start, and
// an aiming rule instead of taps. Everything else is Tank.
#include "duel/Tank.h"

namespace vt {

class TankEnemy : public Tank {
  VT_COMPONENT(TankEnemy)
 public:
  Handle<GameObject> tankYou;             // the aiming target
  Handle<GameObject> shotPointDetection;  // its forward axis is compared with the target direction

  void OnCreate() override;
  void OnFrame() override;
  void SetActive(bool _value) override;
  int GetHabilityDamageLvl() override { return HabilityDamageLvl; }
  int GetHabilityCriticLvl() override { return HabilityCriticLvl; }
  int GetHabilityLifeLvl() override { return HabilityLifeLvl; }
  int GetHabilitySpinLvl() override { return HabilitySpinLvl; }
  int GetHabilityShieldLvl() override { return HabilityShieldLvl; }
  void SetConfiguration() override;

  void Show(bool _value);

  void Describe(Fields& f) override;

 private:
  void SetPlusPointHability(int _index);
  void BotShot();
  void SetNextShotValue();
  int PercentageHabilitySpin();
  int PercentageLvl();

  int HabilityDamageLvl = 0;
  int HabilitySpinLvl = 0;
  int HabilityLifeLvl = 0;
  int HabilityCriticLvl = 0;
  int HabilityShieldLvl = 0;
  float nextShotValue = 0;
  bool canShotEnemy = false;
};

}  // namespace vt
