/*
 * Moves a projectile in fixed physics steps and settles its first contact: damage, effects, then
 * removal. Set supplies direction and damage, and both ways of ending go through Root.
 */
#include "duel/Bala.h"

#include "core/SoundManager.h"
#include "duel/DanoTextFloating.h"
#include "duel/Tank.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace vt {

// The component sits on a child, so destroying only its own object would leave the parent behind.
GameObject& Bala::Root() const {
  GameObject* p = gameObject().parent().get();
  return p ? *p : gameObject();
}

void Bala::Set(glm::vec3 _rotation, int _damage, bool _critic) {
  gameObject().SetRotation(EulerToQuat(_rotation));
  balaDamage = _damage;
  critic = _critic;
}

void Bala::OnStart() { scene().Destroy(Root(), 2.5); }

void Bala::OnPhysics() {
  GameObject& o = gameObject();
  // At velocity 15, a 0.02 s step moves it 0.3 units.
  o.SetPosition(o.position() + o.forward() * velocity * static_cast<float>(Engine::Get().time().fixedDeltaTime));
}

void Bala::OnContact(const Contact& contact) {
  if (spent_) return;
  spent_ = true;
  Scene& s = scene();
  const glm::vec3 here = gameObject().position();
  if (GameObject* o = contact.other.get()) {
    if (o->tag == "Player") {
      if (sparkles) s.Instantiate(sparkles, here);
      Tank* tank = o->Get<Tank>();
      // The hit is applied before the number template is tested, so damage counts without one. The
      // number appears only if ReceiveHit returns true.
      if (tank && tank->IsAlive() && tank->ReceiveHit(balaDamage) && Daño) {
        GameObject& number = s.Instantiate(Daño, here + glm::vec3(0, 2, -1.5f));
        if (auto* d = number.Get<DañoTextFloating>()) d->SetDamage(balaDamage, critic);
      }
    } else if (o->tag == "bullet") {
      if (SoundManager::instance) SoundManager::instance->PlayHitBullets();
    }
  }
  if (ps_BulletCollideBullet) s.Instantiate(ps_BulletCollideBullet, here);
  s.Destroy(Root());
}

void Bala::Describe(Fields& f) {
  f("velocity", velocity)("sparkles", sparkles)("Daño", Daño)("ps_BulletCollideBullet", ps_BulletCollideBullet)(
      "balaDamage", balaDamage)("critic", critic);
  f.Op("Set", this, &Bala::Set);
}

}  // namespace vt
