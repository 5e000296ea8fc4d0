#pragma once
// A tank's life points and the bar hanging over it: pops up on each hit, drains a damage
// bar behind the life bar a moment later, shows a smoke stage by the share of life left,
// and on zero kills its tank and reports the death to the match controller.
#include <glm/glm.hpp>

#include "duel/TypeTank.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

class Tank;

class LifeBar : public Component {
  VT_COMPONENT(LifeBar)
 public:
  Handle<Tank> tank;
  Handle<GameObject> target;
  Handle<GameObject> LifeParent;
  Handle<Image> barLife;
  Handle<Image> barDamage;
  Handle<GameObject> smokes;  // children 0 to 3: the four smoke stages

  void SetValues(int _lvlLife, TypeTank _typeTank);
  void Hit(int _damage);
  void SetActive(bool _value) { active = _value; }
  int GetCurrentLife() const { return lifeCurrent; }
  int GetMaxLife() const { return lifeMax; }
  void ForceKill();

  // The smoke stage for a share of life p in percent, or -1 for none.
  static int SmokeStage(float p);

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  Routine rutineDamageRetarded(int _damage);
  void Show();
  void Hide();
  void HideSmokes();
  void SmokeControl();
  void Die();

  int lifeMax = 0;
  int lifeCurrent = 0;
  glm::vec3 offset{0};
  bool active = true;
  TypeTank typeTank = TypeTank::Player;
};

}  // namespace vt
