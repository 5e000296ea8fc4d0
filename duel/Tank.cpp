/*
 * Runs a tank's firing, its one-time shield and its wreck. OnFrame passes a press on to Shot while
 * the tank is alive and canShot is set; Shot clears canShot and rutineReload sets it again.
 * ReceiveHit either hands the damage to the life bar or lets the shield take it, and the bar calls
 * Kill once life runs out. OnStart leaves the tank switched off, so SetActive(true) has to come
 * before a press can fire.
 */
#include "duel/Tank.h"

#include "core/DrawnRules.h"
#include "core/ProfileKeys.h"
#include "core/SoundManager.h"
#include "core/Tuning.h"
#include "core/Vibrator.h"
#include "duel/Bala.h"
#include "duel/LifeBar.h"
#include "duel/Rotation.h"
#include "duel/Shield.h"
#include "duel/TankMovement.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"

namespace vt {

// Set at creation because OnStart already hands the type to the life bar.
void Tank::OnCreate() { typeTank = TypeTank::Player; }

void Tank::OnStart() {
  if (lifeBar) lifeBar->SetValues(GetHabilityLifeLvl(), typeTank);
  if (canyon) canyon->material = canyonMaterialBase;
  SetConfigurationShield();
  SetActive(false);
}

// A touch anywhere, or on the desktop Space or Enter (the backend drops key repeats, so a
// held key fires once).
bool Tank::FireAsked() {
  const Input& in = TheInput();
  return in.PointerDown() || in.KeyDown(Key::Space) || in.KeyDown(Key::Enter);
}

void Tank::OnFrame() {
  // alive is tested besides canShot because a reload still running at death sets canShot again.
  if (alive && FireAsked() && canShot) Shot();
}

void Tank::SetActive(bool _value) {
  if (GameObject* model = tank3D.get())
    if (auto* rot = model->Get<Rotation>()) {
      rot->SetEnabled(_value);
      // The step is a whole number, so any remainder is lost and the top level can end just short
      // of speedRotationMax. With a range of 60 to 180 over 10 levels the step is 12, and level 3
      // spins at 96. The 64-bit product keeps a wild level from overflowing.
      const int step = (speedRotationMax - speedRotationMin) / MatchTuning::HABILITY_LEVEL_MAX;
      rot->rotation.y = static_cast<float>(speedRotationMin + static_cast<int64_t>(step) * GetHabilitySpinLvl());
    }
  if (tankMovement) tankMovement->SetActive(_value);
  canShot = _value;
}

void Tank::Shot() {
  // canShot is the caller's test, not made here, so the "Shot" operation fires during a reload
  // too.
  if (!alive) return;
  canShot = false;
  StartRoutine(rutineReload());
  // This level feeds the roll further down, which decides the next shot and not this one. At level
  // 3 and 5 points per level, a roll below 15 makes the next shot critical.
  const int critic = GetHabilityCriticLvl();

  // Rolled by the previous shot, so the bullet matches the barrel colour the player has been
  // seeing.
  const bool crit = nextShotCrit;
  const Template& prefab = crit ? prefabBulletCritic : prefabBullet;
  if (GameObject* muzzle = shotPoint.get(); muzzle && prefab) {
    GameObject& bullet = scene().Instantiate(prefab, muzzle->position());
    // The Bala component is looked for on the bullet's first child, not on its root; without it
    // the bullet gets no direction or damage. A critical hit doubles the damage, 30 becoming 60,
    // in unsigned arithmetic so that a wild level wraps.
    GameObject* carrier = bullet.child(0);
    if (Bala* b = carrier ? carrier->Get<Bala>() : nullptr)
      b->Set(QuatToEuler(muzzle->rotation()),
             crit ? static_cast<int>(2u * static_cast<uint32_t>(GetCurrentDamage())) : GetCurrentDamage(), crit);
  }
  if (auto* smoke = (crit ? ps_CanyonSmokeCritic : ps_CanyonSmokeNormal).get()) smoke->Play();
  // A divisor, so the smaller number kicks harder: about 0.4 units for a critical shot against
  // 0.13 for a normal one.
  const float kick = crit ? 2.5f : 7.5f;

  Tweens& tw = scene().tweens();
  if (GameObject* model = tank3D.get()) {
    constexpr double kKickSeconds = 0.05;
    glm::vec3 kickBy = model->forward() / kick;
    // The kick stops where a wall or the other tank would: the model is the tank object,
    // collider and all.
    if (TankMovement* m = tankMovement.get(); m && model == &m->gameObject()) {
      const glm::vec3 from = model->position();
      kickBy = m->Blocked(from, from + kickBy) - from;
      m->Kicked(from + kickBy, kKickSeconds + 2.0 / 60);  // and a frame or two for the tween to land
    }
    tw.MoveLocal(*model, model->localPosition() + kickBy, kKickSeconds).ease(Ease::BounceIn);
  }
  if (MeshRenderer* barrel = canyon.get()) {
    GameObject& b = barrel->gameObject();
    tw.MoveLocalZ(b, b.localPosition().z - 0.35f, 0.1);
    // The return starts after the same 0.1 s the pull-back takes. The handle covers a tank
    // destroyed in between.
    Handle<Tank> self(this);
    tw.DelayedCall(gameObject(), 0.1, [self] {
      if (self) self->CanyonComeBack();
    });
  }

  // Decided now, shown on the barrel until the next shot.
  nextShotCrit = Rng().Range(0, 100) < static_cast<int64_t>(critic) * MatchTuning::HABILITY_CRITIC_VALUE;
  if (canyon) canyon->material = nextShotCrit ? canyonMaterialCritic : canyonMaterialBase;

  if (SoundManager::instance) {
    SoundManager::instance->PlayShot(volumeSounds, typeTank);
    if (typeTank == TypeTank::Player) SoundManager::instance->PlayReload();
  }
}

// Adds back the 0.35 that Shot took off, relative to where the barrel is now; the two amounts must
// stay equal or the barrel creeps with each shot.
void Tank::CanyonComeBack() {
  MeshRenderer* barrel = canyon.get();
  if (!barrel) return;
  GameObject& b = barrel->gameObject();
  scene().tweens().MoveLocalZ(b, b.localPosition().z + 0.35f, 0.1).ease(Ease::BackOut);
}

Routine Tank::rutineReload() {
  co_await Wait(Rules().reloadSeconds);
  canShot = true;
}

// Stored levels are used as read; a wild one wraps rather than being undefined.
int Tank::GetCurrentDamage() {
  return static_cast<int>(static_cast<uint32_t>(MatchTuning::HABILITY_DAMAGE_BASE) +
                          static_cast<uint32_t>(GetHabilityDamageLvl()) * MatchTuning::HABILITY_DAMAGE_VALUE);
}

// With test set, the levels come from the Force fields instead of the saved preferences. Nothing
// is cached in these getters, so a changed level counts from the next call.
int Tank::GetHabilityDamageLvl() { return test ? ForceHabilityDamageLvl : Prefs().GetInt(ProfileKeys::PP_HABILITY_DAMAGE); }
int Tank::GetHabilityCriticLvl() { return test ? ForceHabilityCriticLvl : Prefs().GetInt(ProfileKeys::PP_HABILITY_CRITIC); }
int Tank::GetHabilityLifeLvl() { return test ? ForceHabilityLifeLvl : Prefs().GetInt(ProfileKeys::PP_HABILITY_LIFE); }
int Tank::GetHabilitySpinLvl() { return test ? ForceHabilitySpinLvl : Prefs().GetInt(ProfileKeys::PP_HABILITY_SPIN); }
int Tank::GetHabilityShieldLvl() { return test ? ForceHabilityShieldLvl : Prefs().GetInt(ProfileKeys::PP_HABILITY_SHIELD); }

// Applies the shield level again; the life bar keeps the maximum it got in OnStart.
void Tank::SetConfiguration() { SetConfigurationShield(); }

void Tank::SetConfigurationShield() {
  if (!shield) return;
  if (GetHabilityShieldLvl() < 1) shield->SetStatusDesativated();
  else shield->Activate();
}

// Returns true when the hit goes through to the tank and false when the shield stops it. Without a
// shield level the two shield flags are not looked at.
bool Tank::ReceiveHit(int _damage) {
  if (GetHabilityShieldLvl() < 1) {
    if (lifeBar) lifeBar->Hit(_damage);
    if (SoundManager::instance) SoundManager::instance->PlayHit(typeTank);
    return true;
  }
  if (wasShieldUsed && !isShieldActive) {
    if (SoundManager::instance) SoundManager::instance->PlayHit(typeTank);
    if (lifeBar) lifeBar->Hit(_damage);
    return true;
  }
  // The first hit on an unused shield opens its time window and is itself blocked.
  if (!wasShieldUsed && !isShieldActive) {
    StartRoutine(rutineActivateShield());
    return false;
  }
  // Only reached while the window is open, so the player's phone buzzes for these later blocks and
  // not for the one that opened it.
  if (shield) shield->StopBullet();
  if (typeTank == TypeTank::Player) Vibrator::Vibrate(25);
  return false;
}

Routine Tank::rutineActivateShield() {
  if (shield) shield->StopBullet();
  isShieldActive = true;
  // Level 4 holds for 0.6 s. Hits are still blocked during the 0.1 s after Desactivate, which
  // makes about 0.7 s in all.
  co_await Wait(GetHabilityShieldLvl() * 0.15);  // a negative level never gets here (< 1 has no shield)
  if (shield) shield->Desactivate();
  co_await Wait(0.1);
  // No wait may come between these two lines: with both flags false, ReceiveHit would start a
  // second shield.
  isShieldActive = false;
  wasShieldUsed = true;
}

void Tank::Kill() {
  // Comes first so that spin, movement and firing have stopped before the turret is thrown off.
  Desactivate();
  if (GameObject* t = torreta.get()) {
    if (auto* c = t->Get<Collider>()) c->SetEnabled(true);
    if (auto* rb = t->Get<Rigidbody>()) {
      // A kinematic body does not answer to impulses, so the turret is made dynamic before it is
      // thrown up with a random sideways push and tumble.
      rb->SetKinematic(false);
      rb->useGravity = true;
      const int x = Rng().Range(-25, 25);
      const int z = Rng().Range(-25, 25);
      rb->AddImpulse({x, 200, z});
      const int a = Rng().Range(-50, 50);
      const int b = Rng().Range(-50, 50);
      const int c = Rng().Range(-50, 50);
      rb->AddTorqueImpulse({a, b, c});
    }
  }
  if (GameObject* base = baseCylindre.get())
    if (auto* c = base->Get<Collider>()) c->SetEnabled(true);
  if (SoundManager::instance) SoundManager::instance->PlayCrash(volumeSounds);
}

void Tank::Desactivate() {
  // Nothing here sets alive back to true, so a later SetActive(true) would restart spin and
  // movement but not firing.
  alive = false;
  SetActive(false);
  if (lifeBar) lifeBar->SetActive(false);
}

void Tank::DescribeTank(Fields& f) {
  f("shotPoint", shotPoint)("prefabBullet", prefabBullet)("prefabBulletCritic", prefabBulletCritic)("tank3D", tank3D)(
      "torreta", torreta)("baseCylindre", baseCylindre)("lifeBar", lifeBar)("tankMovement", tankMovement)(
      "canyon", canyon)("canyonMaterialBase", canyonMaterialBase)("canyonMaterialCritic", canyonMaterialCritic)(
      "ps_CanyonSmokeNormal", ps_CanyonSmokeNormal)("ps_CanyonSmokeCritic", ps_CanyonSmokeCritic)("shield", shield)(
      "test", test)("ForceHabilityDamageLvl", ForceHabilityDamageLvl)("ForceHabilityCriticLvl", ForceHabilityCriticLvl)(
      "ForceHabilityLifeLvl", ForceHabilityLifeLvl)("ForceHabilitySpinLvl", ForceHabilitySpinLvl)(
      "ForceHabilityShieldLvl", ForceHabilityShieldLvl)("canShot", canShot)("nextShotCrit", nextShotCrit)(
      "alive", alive)("isShieldActive", isShieldActive)("wasShieldUsed", wasShieldUsed)(
      "speedRotationMin", speedRotationMin)("speedRotationMax", speedRotationMax)("volumeSounds", volumeSounds)(
      "typeTank", typeTank);
  Tank* self = this;
  // These operations call the same methods as play does, so "Kill" throws the turret but, unlike
  // the life bar's ForceKill, leaves the life count alone and reports no death to GameManager.
  f.Op("Shot", [self] { self->Shot(); });
  f.Op("Kill", [self] { self->Kill(); });
  f.Op("Desactivate", [self] { self->Desactivate(); });
  f.Op("SetConfiguration", [self] { self->SetConfiguration(); });
  f.Op("SetActive", self, &Tank::SetActive);
  f.Op("ReceiveHit", self, &Tank::ReceiveHit);
  f.Op("IsAlive", self, &Tank::IsAlive);
}

void Tank::Describe(Fields& f) { DescribeTank(f); }

}  // namespace vt
