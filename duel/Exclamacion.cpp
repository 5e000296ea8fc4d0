/*
 * Starts a single back-and-forth scale tween, so minSize is read once, at the start.
 */
#include "duel/Exclamacion.h"

#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {

void Exclamacion::OnStart() {
  scene().tweens().Scale(gameObject(), glm::vec3(minSize), time).pingPong();
}

void Exclamacion::Describe(Fields& f) { f("time", time)("minSize", minSize); }

}  // namespace vt
