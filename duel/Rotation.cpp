/*
 * Turns an object by its speed times the frame time, rebuilding the kept quaternion only when that
 * product changes.
 */
#include "duel/Rotation.h"

#include "platform/engine/object.h"

namespace vt {

void Rotation::OnFrame() {
  const glm::vec3 step = rotation * DeltaTime();
  // stepOf_ starts as NaN, unequal to everything, so the first frame builds turn_.
  if (step != stepOf_) {
    stepOf_ = step;
    turn_ = EulerToQuat(step);
  }
  GameObject& o = gameObject();
  o.SetLocalRotation(o.localRotation() * turn_);  // as RotateSelf(step) turns it
}

void Rotation::Describe(Fields& f) { f("rotation", rotation); }

}  // namespace vt
