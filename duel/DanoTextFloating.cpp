/*
 * Plays one damage number from start to removal. SetDamage fills in the text and starts the rise
 * and swell, a delayed call leads to Reduce, and the end of the shrink leads to Destroy. Meanwhile
 * OnFrame turns the root to the camera and keeps it in view, while the tweens act on the content
 * child, so the two do not fight over one transform.
 */
#include "duel/DanoTextFloating.h"

#include "duel/InView.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"

namespace vt {

GameObject* DañoTextFloating::Content() const { return gameObject().child(0); }

void DañoTextFloating::OnStart() {
  if (Camera* cam = Camera::Main(scene())) targetCamera = Handle<GameObject>(cam->gameObject());
}

void DañoTextFloating::OnFrame() {
  GameObject* cam = targetCamera.get();
  if (!cam) return;
  const glm::vec3 look = gameObject().position() - cam->position();
  // A direction of almost no length has no usable rotation, so the old one stays.
  if (glm::length(look) > 0.00001f) gameObject().SetRotation(LookRotation(look, {0, 1, 0}));
  KeepInView(gameObject(), 1.5f);  // a hit at a side wall would put it past the edge; it swells 1.5 times
}

void DañoTextFloating::SetDamage(int _damage, bool _crit) {
  if (Text* t = text.get()) {
    t->color = _crit ? ColorCritic : ColorNormal;
    t->text = std::to_string(_damage);
  }
  if (GameObject* icon = criticIcon.get()) icon->SetActive(_crit);
  GameObject* content = Content();
  if (!content) return;
  Tweens& tw = scene().tweens();
  tw.MoveLocalY(*content, 2, 0.5);
  // The swell takes 0.1 s and the rise 0.5 s, so the number holds its full size for most of the
  // climb.
  tw.Scale(*content, content->localScale() * 1.5f, 0.1);
  Handle<DañoTextFloating> self(this);
  // The delay equals the rise time, so shrinking starts at the top.
  tw.DelayedCall(gameObject(), 0.5, [self] {
    if (self) self->Reduce();
  });
}

void DañoTextFloating::Reduce() {
  GameObject* content = Content();
  if (!content) return;
  Handle<DañoTextFloating> self(this);
  // Relative to the swollen size: 1.5 / 5 leaves 0.3 of the resting scale when the object is
  // removed.
  scene().tweens().Scale(*content, content->localScale() / 5.0f, 0.1).onComplete([self] {
    if (self) self->Destroy();
  });
}

void DañoTextFloating::Destroy() { scene().Destroy(gameObject()); }

void DañoTextFloating::Describe(Fields& f) {
  f("text", text)("criticIcon", criticIcon)("ColorNormal", ColorNormal)("ColorCritic", ColorCritic)(
      "targetCamera", targetCamera);
  f.Op("SetDamage", this, &DañoTextFloating::SetDamage);
}

}  // namespace vt
