/*
 * Keeps a tank's life count and shows it in a floating bar. SetValues must run before the first
 * hit, since it sets the maximum that later shares are divided by. Hit pops the bar up and starts
 * a routine that takes the life off and then drains the second bar. At zero, Die calls Tank::Kill,
 * which switches this bar off in turn, so later hits are dropped.
 */
#include "duel/LifeBar.h"

#include "core/GameManager.h"
#include "duel/InView.h"
#include "duel/Tank.h"

namespace vt {

void LifeBar::OnStart() {
  // The offset is whatever gap the scene was laid out with. LifeParent starts at scale zero, so
  // the bar stays hidden until Show.
  if (GameObject* t = target.get()) offset = gameObject().position() - t->position();
  if (GameObject* p = LifeParent.get()) p->SetLocalScale(glm::vec3(0));
  HideSmokes();
}

void LifeBar::OnFrame() {
  // Setting the place afresh from the target keeps KeepInView's sideways shifts from adding up
  // over the frames.
  if (GameObject* t = target.get()) gameObject().SetPosition(t->position() + offset);
  // Over a tank at a side wall the bar would hang past the edge; it pops in elastically,
  // to 1.36 times its size at most.
  KeepInView(gameObject(), 1.36f);
}

void LifeBar::SetValues(int _lvlLife, TypeTank _typeTank) {
  lifeMax = lifeCurrent = static_cast<int>(static_cast<uint32_t>(MatchTuning::HABILITY_LIFE_BASE) +
                                           static_cast<uint32_t>(_lvlLife) * MatchTuning::HABILITY_LIFE_VALUE);
  if (Image* i = barLife.get()) i->SetFill(1);
  if (Image* i = barDamage.get()) i->SetFill(1);
  typeTank = _typeTank;
}

void LifeBar::Hit(int _damage) {
  if (!active) return;
  Show();
  if (typeTank == TypeTank::Enemy && GameManager::instance) GameManager::instance->AddDamageOtherTankValue(_damage);
  StartRoutine(rutineDamageRetarded(_damage));
}

Routine LifeBar::rutineDamageRetarded(int _damage) {
  // Die puts life back to 0 before the smoke and the fill are worked out, so a hit larger than the
  // life left gives an empty bar and stage 3.
  lifeCurrent = static_cast<int>(static_cast<int64_t>(lifeCurrent) - _damage);
  if (lifeCurrent <= 0) Die();
  SmokeControl();
  if (Image* i = barLife.get(); i && lifeMax != 0)
    i->SetFill(static_cast<float>(lifeCurrent) / static_cast<float>(lifeMax));
  co_await Wait(0.25);
  // A hit of 50 on a maximum of 200 makes a step of 2: each of the 25 rounds lowers the fill by
  // 0.01, 0.25 in all. Subtracting from the current fill lets overlapping hits each take off their
  // own share.
  const float step = static_cast<float>(_damage) / 25.0f;
  for (int i = 0; i < 25; ++i) {
    if (Image* d = barDamage.get(); d && lifeMax != 0) d->SetFill(d->fill() - step / static_cast<float>(lifeMax));
    co_await Wait(0.01);
  }
}

void LifeBar::Show() {
  GameObject* p = LifeParent.get();
  if (!p) return;
  scene().tweens().Scale(*p, glm::vec3(1), 0.35).ease(Ease::ElasticOut);
  Handle<LifeBar> self(this);
  scene().tweens().DelayedCall(gameObject(), 1, [self] {
    if (self) self->Hide();
  });
}

void LifeBar::Hide() {
  if (GameObject* p = LifeParent.get()) scene().tweens().Scale(*p, glm::vec3(0), 0.25).ease(Ease::QuintOut);
}

void LifeBar::HideSmokes() {
  GameObject* s = smokes.get();
  if (!s) return;
  for (auto& c : s->children())
    if (c) c->SetActive(false);
}

int LifeBar::SmokeStage(float p) {
  // A limit belongs to the band below it: 66 gives 1 and 33 gives 2. NaN, from 0 of 0, fails each
  // test and gives -1.
  if (p > 66) return 0;
  if (p > 33) return 1;
  if (p > 0) return 2;
  if (p == 0) return 3;
  return -1;
}

void LifeBar::SmokeControl() {
  const float p = static_cast<float>(lifeCurrent) / static_cast<float>(lifeMax) * 100.0f;
  HideSmokes();
  const int stage = SmokeStage(p);
  if (GameObject* s = smokes.get(); s && stage >= 0)
    if (GameObject* c = s->child(static_cast<size_t>(stage))) c->SetActive(true);
}

void LifeBar::Die() {
  lifeCurrent = 0;
  if (tank) tank->Kill();
  if (GameManager::instance) GameManager::instance->TankDied(typeTank);
}

void LifeBar::ForceKill() {
  // Die comes first so that SmokeControl sees a life of 0.
  Die();
  SmokeControl();
}

void LifeBar::Describe(Fields& f) {
  f("tank", tank)("target", target)("LifeParent", LifeParent)("barLife", barLife)("barDamage", barDamage)(
      "smokes", smokes)("lifeMax", lifeMax)("lifeCurrent", lifeCurrent)("offset", offset)("active", active)(
      "typeTank", typeTank);
  f.Op("ForceKill", [this] { ForceKill(); });
  f.Op("Hit", this, &LifeBar::Hit);
  f.Op("SetValues", this, &LifeBar::SetValues);
  f.Op("SetActive", this, &LifeBar::SetActive);
  f.Op("GetCurrentLife", this, &LifeBar::GetCurrentLife);
  f.Op("GetMaxLife", this, &LifeBar::GetMaxLife);
}

}  // namespace vt
