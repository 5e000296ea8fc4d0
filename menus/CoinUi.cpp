/*
 * Flies a coin over two legs with the same easing. OnStart() picks the scatter point, and
 * OnFrame() counts arrivals in index: the first redirects the coin to the money counter, the
 * second destroys it.
 */
#include "menus/CoinUi.h"

#include <algorithm>

#include "core/CanvasController.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"

namespace vt {

void CoinUi::OnStart() {
  const float x = Rng().Range(-distance, distance);
  const float y = Rng().Range(-distance, distance);
  target = gameObject().position() + glm::vec3(x, y, 0);
  distanceControlCurrent = distanceControlStart;
}

void CoinUi::OnFrame() {
  GameObject& o = gameObject();
  const float f = std::clamp(DeltaTime() * velocity, 0.0f, 1.0f);
  const glm::vec3 p = o.position();
  o.SetPosition(p + (target - p) * f);
  // Easing covers only a fraction of the remaining gap, so arrival means being near enough rather
  // than exactly there.
  if (glm::distance(o.position(), target) >= distanceControlCurrent) return;
  ++index;
  if (index == 1) {
    auto* c = CanvasController::instance.get();
    Text* counter = c ? c->money.get() : nullptr;
    if (!counter) {
      // Nowhere to fly to: the coin has done its part.
      scene().Destroy(o);
      return;
    }
    // Read once, so the coin heads for where the counter was at this moment.
    target = counter->gameObject().position();
    distanceControlCurrent = distanceControlEnd;
  } else if (index >= 2) {
    scene().Destroy(o);
  }
}

void CoinUi::Describe(Fields& f) {
  f("target", target)("distance", distance)("velocity", velocity)("distanceControlStart", distanceControlStart);
  f("distanceControlEnd", distanceControlEnd)("index", index)("distanceControlCurrent", distanceControlCurrent);
}

}  // namespace vt
