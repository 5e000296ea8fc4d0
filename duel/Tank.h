#pragma once
// A tank in the duel: spins its model, fires on a tap, reloads, rolls and shows the next
// critical shot on its barrel, lets its one-time shield absorb hits and falls apart when
// killed. The opponent is a TankEnemy, which overrides the virtual steps below; every
// call goes through the virtual table, also from inside Tank.
#include "duel/TypeTank.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"

namespace vt {

class LifeBar;
class TankMovement;
class Shield;

class Tank : public Component {
  VT_COMPONENT(Tank)
 public:
  Handle<GameObject> shotPoint;
  Template prefabBullet;
  Template prefabBulletCritic;
  Handle<GameObject> tank3D;
  Handle<GameObject> torreta;
  Handle<GameObject> baseCylindre;
  Handle<LifeBar> lifeBar;
  Handle<TankMovement> tankMovement;
  Handle<MeshRenderer> canyon;
  MaterialRef canyonMaterialBase;
  MaterialRef canyonMaterialCritic;
  Handle<ParticleSystem> ps_CanyonSmokeNormal;
  Handle<ParticleSystem> ps_CanyonSmokeCritic;
  Handle<Shield> shield;
  bool test = false;
  int ForceHabilityDamageLvl = 1;
  int ForceHabilityCriticLvl = 1;
  int ForceHabilityLifeLvl = 1;
  int ForceHabilitySpinLvl = 1;
  int ForceHabilityShieldLvl = 1;

  // Engine steps (slots 1 to 3).
  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  virtual void SetActive(bool _value);
  virtual void Shot();
  virtual bool ReceiveHit(int _damage);
  virtual int GetCurrentDamage();
  virtual Routine rutineReload();
  virtual int GetHabilityDamageLvl();
  virtual int GetHabilityCriticLvl();
  virtual int GetHabilityLifeLvl();
  virtual int GetHabilitySpinLvl();
  virtual int GetHabilityShieldLvl();
  virtual void SetConfiguration();
  virtual void SetConfigurationShield();

  void Kill();
  bool IsAlive() const { return alive; }
  void Desactivate();

  TypeTank type() const { return typeTank; }
  static bool FireAsked();  // the player's fire input began this frame
  bool NextShotCritical() const { return nextShotCrit; }
  bool CanShot() const { return canShot; }

  void Describe(Fields& f) override;

 protected:
  void DescribeTank(Fields& f);

  bool canShot = false;
  bool alive = true;
  int speedRotationMin = 175;
  int speedRotationMax = 300;
  float volumeSounds = 1.0f;
  TypeTank typeTank = TypeTank::Player;

 private:
  void CanyonComeBack();
  Routine rutineActivateShield();

  bool nextShotCrit = false;
  bool isShieldActive = false;
  bool wasShieldUsed = false;
};

}  // namespace vt
