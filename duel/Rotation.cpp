/*
 * Scales the turn by frame time, so its speed does not depend on frame rate.
 */
#include "duel/Rotation.h"

#include "platform/engine/object.h"

namespace vt {

void Rotation::OnFrame() { gameObject().RotateSelf(rotation * DeltaTime()); }

void Rotation::Describe(Fields& f) { f("rotation", rotation); }

}  // namespace vt
