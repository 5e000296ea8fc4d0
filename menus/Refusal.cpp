#include "menus/Refusal.h"

#include <cmath>

#include "core/SoundManager.h"
#include "platform/engine/scene.h"
#include "platform/engine/tween.h"

namespace vt {

void ShakeRefused(GameObject& o) {
  if (auto* s = SoundManager::instance.get()) s->PlayClick();
  // A wobble about z that dies away and ends level, whatever wobble it interrupts.
  const Handle<GameObject> h(o);
  o.scene().tweens().Value(o, 0, 1, 0.35, [h](float t) {
    constexpr float kTurns = 3, kDegrees = 9;
    if (GameObject* g = h.get())
      g->SetLocalEuler({0, 0, kDegrees * std::sin(t * kTurns * 2 * 3.14159265f) * (1 - t)});
  });
}

}  // namespace vt
