/*
 * Starts the title and subtitle at zero scale and the badge off to the left, tweens them in one
 * after another, and schedules the call that moves the loader on.
 */
#include "app/scenes/splash.h"

#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {
namespace {
std::optional<double> gOverride = -1.0;
}

void SplashAnimation::SetReportOverride(std::optional<double> seconds) { gOverride = seconds; }

void SplashAnimation::OnStart() {
  Tweens& tw = scene().tweens();
  if (GameObject* t = title.get()) {
    t->SetLocalScale(glm::vec3(0));
    tw.Scale(*t, glm::vec3(1), 0.9).ease(Ease::ElasticOut).delay(0.2);
  }
  if (GameObject* b = badge.get()) {
    // Read before the shift, so the tween ends where the badge was laid out.
    const glm::vec3 rest = b->localPosition();
    b->SetLocalPosition(rest - glm::vec3(900, 0, 0));
    tw.MoveLocalX(*b, rest.x, 0.7).ease(Ease::BackOut).delay(0.6);
  }
  if (GameObject* s = subtitle.get()) {
    s->SetLocalScale(glm::vec3(0));
    tw.Scale(*s, glm::vec3(1), 0.4).ease(Ease::BackOut).delay(1.2);
  }
  if (!gOverride) return;  // never reports
  // Zero counts as an override too; only a negative value falls back to length.
  const double at = *gOverride >= 0 ? *gOverride : length;
  Handle<LoadNextScene> l = loader;
  tw.DelayedCall(gameObject(), at, [l] {
    if (l) l->NextScene();
  });
}

void SplashAnimation::Describe(Fields& f) { f("length", length)("loader", loader); }

}  // namespace vt
