#pragma once
// A bullet, on the first child of each bullet instance: flies straight ahead, lives at
// most 2.5 s, and ends at its first contact with anything.
#include <glm/glm.hpp>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"

namespace vt {

class Bala : public Component {
  VT_COMPONENT(Bala)
 public:
  float velocity = 15;
  Template sparkles;
  Template Daño;
  Template ps_BulletCollideBullet;

  void Set(glm::vec3 _rotation, int _damage, bool _critic);

  void OnStart() override;
  void OnPhysics() override;
  void OnContact(const Contact& contact) override;
  void Describe(Fields& f) override;

  int damage() const { return balaDamage; }
  bool isCritic() const { return critic; }

 private:
  GameObject& Root() const;
  int balaDamage = 0;
  bool critic = false;
  bool spent_ = false;  // a bullet ends at its first contact, even with several in one step
};

}  // namespace vt
