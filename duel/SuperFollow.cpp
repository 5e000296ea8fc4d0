/*
 * Moves its object towards the target by the fraction DeltaTime() * speed of the gap, capped at 1
 * so a long frame cannot overshoot.
 */
#include "duel/SuperFollow.h"

#include <algorithm>

namespace vt {

void SuperFollow::OnFrame() {
  GameObject* t = target.get();
  if (!t) return;
  GameObject& self = gameObject();
  const float k = std::clamp(DeltaTime() * speed, 0.0f, 1.0f);
  const glm::vec3 p = self.position();
  self.SetPosition(p + (t->position() - p) * k);
}

void SuperFollow::Describe(Fields& f) { f("target", target)("speed", speed); }

}  // namespace vt
