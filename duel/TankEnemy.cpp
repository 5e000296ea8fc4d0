/*
 * Plays the opponent: it deals itself ability points near the player's own total, then fires by
 * comparing the muzzle's direction with the direction to its target. OnFrame decides when the aim
 * is good enough, BotShot may still hesitate, and SetNextShotValue draws how exact the next aim
 * must be. Two flags gate a shot: canShot from Tank, and canShotEnemy, re-armed here once the
 * muzzle has turned away.
 */
#include "duel/TankEnemy.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "core/DrawnRules.h"
#include "core/ProfileKeys.h"
#include "platform/engine/random.h"
#include "platform/prefs/prefs.h"

namespace vt {

void TankEnemy::OnCreate() { typeTank = TypeTank::Enemy; }

// The level counters start at 0 and the loop only adds to them, so this counts on running once per
// instance.
void TankEnemy::SetConfiguration() {
  PrefStore& p = Prefs();
  // Stored levels are trusted; sum in 64 bits so a wild profile cannot overflow.
  const int64_t s = static_cast<int64_t>(p.GetInt(ProfileKeys::PP_HABILITY_DAMAGE)) + p.GetInt(ProfileKeys::PP_HABILITY_SPIN) +
                    p.GetInt(ProfileKeys::PP_HABILITY_LIFE) + p.GetInt(ProfileKeys::PP_HABILITY_CRITIC) + p.GetInt(ProfileKeys::PP_HABILITY_SHIELD);
  const int level = p.GetInt(ProfileKeys::PP_PLAYERLEVEL);
  const DrawnRules& rules = Rules();
  const int low = static_cast<int>(std::max<int64_t>(s - rules.pointsBelow, 0));
  const int high = static_cast<int>(std::max<int64_t>(std::min<int64_t>(s + rules.pointsAbove, rules.pointsCap), 0));
  const int n = Rng().Range(low, high);
  // k bounds the draw and so decides which cases of SetPlusPointHability can come up: critic and
  // shield points stay out until the player's level reaches their thresholds.
  const int k = level < rules.criticFromLevel ? 3 : level < rules.shieldFromLevel ? 4 : 5;
  for (int i = 0; i < n; ++i) SetPlusPointHability(Rng().Range(0, k));
  // Runs after the points are dealt, so the level getters already return their final values.
  SetConfigurationShield();
  volumeSounds = 0.35f;
}

// The order of the cases matters: SetConfiguration cuts off the tail, so the abilities that unlock
// later must keep the highest indices.
void TankEnemy::SetPlusPointHability(int _index) {
  switch (_index) {
    case 0: ++HabilityDamageLvl; break;
    case 1: ++HabilitySpinLvl; break;
    case 2: ++HabilityLifeLvl; break;
    case 3: ++HabilityCriticLvl; break;
    case 4: ++HabilityShieldLvl; break;
    default: break;
  }
}

void TankEnemy::OnFrame() {
  if (!alive) return;
  GameObject* detection = shotPointDetection.get();
  GameObject* target = tankYou.get();
  if (!detection || !target) return;
  const glm::vec3 delta = target->position() - detection->position();
  const float len = glm::length(delta);
  const glm::vec3 d = len > 0.00001f ? delta / len : glm::vec3(0);
  // Shifts the cosine from -1..1 to 0..2: 2 is dead on target, 1 is side-on, 0 is facing away.
  // Coinciding positions give a zero direction and so 1.
  const float b = glm::dot(d, detection->forward()) + 1.0f;
  if (b > nextShotValue && canShot && canShotEnemy) BotShot();
  // Below 0.25 the muzzle points more than about 138 degrees away from the target. Re-arming there
  // limits the tank to one shot per pass, and the first shot also waits for it.
  if (b < 0.25f && !canShotEnemy) canShotEnemy = true;
}

void TankEnemy::BotShot() {
  canShotEnemy = false;
  canShot = false;
  const int r = Rng().Range(0, 100);
  const DrawnRules& rules = Rules();
  const float t = std::max(static_cast<float>(rules.hesitationFloor),
                           static_cast<float>(rules.hesitationBase) -
                               static_cast<float>(rules.hesitationPerSpin) * static_cast<float>(GetHabilitySpinLvl()));
  // More spin levels lower t and make firing likelier. With t at 40, a roll of 41 fires and 40
  // hesitates. The aim threshold is redrawn after a shot but kept on hesitation.
  if (static_cast<float>(r) > t) {
    Shot();
    SetNextShotValue();
  } else {
    // Hesitate: try again next frame while still lined up.
    canShot = true;
    canShotEnemy = true;
  }
}

// Level 25 counts as 100 and level 7 as 28; higher levels go past 100, as nothing clamps them.
int TankEnemy::PercentageHabilitySpin() { return static_cast<int>(static_cast<int64_t>(GetHabilitySpinLvl()) * 100 / 25); }

int TankEnemy::PercentageLvl() {
  return static_cast<int>(static_cast<int64_t>(Prefs().GetInt(ProfileKeys::PP_PLAYERLEVEL)) * 100 / 25);
}

void TankEnemy::SetNextShotValue() {
  const DrawnRules& r = Rules();
  // Averages skill into a chance of a steady aim: spin level 5 gives 20, player level 10 gives 40,
  // and a divisor of 2 makes that 30. The lower bound of 1 keeps a zero divisor out.
  const int64_t p = (static_cast<int64_t>(PercentageHabilitySpin()) + PercentageLvl()) / std::max(1, r.aimSteadyDivisor);
  if (Rng().Range(0, 100) < p)
    nextShotValue = Rng().Range(static_cast<float>(r.aimSteadyFrom), static_cast<float>(r.aimSteadyTo));
  else nextShotValue = Rng().Range(static_cast<float>(r.aimWideFrom), static_cast<float>(r.aimWideTo));
}

void TankEnemy::SetActive(bool _value) {
  Tank::SetActive(_value);
  SetNextShotValue();
}

// Switches the parent when there is one, so everything grouped with the tank appears or vanishes
// along with it.
void TankEnemy::Show(bool _value) {
  GameObject& self = gameObject();
  GameObject* group = self.parent().get();
  (group ? *group : self).SetActive(_value);
}

void TankEnemy::Describe(Fields& f) {
  DescribeTank(f);
  f("HabilityDamageLvl", HabilityDamageLvl)("HabilitySpinLvl", HabilitySpinLvl)("HabilityLifeLvl", HabilityLifeLvl)(
      "HabilityCriticLvl", HabilityCriticLvl)("HabilityShieldLvl", HabilityShieldLvl)("tankYou", tankYou)(
      "shotPointDetection", shotPointDetection)("nextShotValue", nextShotValue)("canShotEnemy", canShotEnemy);
  f.Op("Show", this, &TankEnemy::Show);
  f.Op("GetHabilityDamageLvl", this, &TankEnemy::GetHabilityDamageLvl);
  f.Op("GetHabilityCriticLvl", this, &TankEnemy::GetHabilityCriticLvl);
  f.Op("GetHabilityLifeLvl", this, &TankEnemy::GetHabilityLifeLvl);
  f.Op("GetHabilitySpinLvl", this, &TankEnemy::GetHabilitySpinLvl);
  f.Op("GetHabilityShieldLvl", this, &TankEnemy::GetHabilityShieldLvl);
}

}  // namespace vt
