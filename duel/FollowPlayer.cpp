#include "duel/FollowPlayer.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace vt {

void FollowPlayer::OnFrame() {
  GameObject& self = gameObject();
  const float dt = DeltaTime();
  glm::vec3 p = self.position();
  if (GameObject* t = target.get()) {
    const float k = std::clamp(dt * velocity, 0.0f, 1.0f);
    p.x += (t->position().x - p.x) * k;
    self.SetPosition(p);
  }
  glm::vec3 toOrigin = -p;
  const float len = glm::length(toOrigin);
  toOrigin = len < 0.00001f ? glm::vec3(0) : toOrigin / len;
  // A zero direction leaves the goal at the identity, as a look rotation of nothing does.
  const glm::quat goal = len < 0.00001f ? glm::quat(1, 0, 0, 0) : LookRotation(toOrigin);
  const float r = std::clamp(dt * velocityRotation, 0.0f, 1.0f);
  self.SetRotation(glm::slerp(self.rotation(), goal, r));
}

void FollowPlayer::Describe(Fields& f) {
  f("target", target)("velocity", velocity)("velocityRotation", velocityRotation);
}

}  // namespace vt
