#include "duel/InView.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt {
namespace {

struct Span {
  float min = 1e9f, max = -1e9f;
  bool empty() const { return min > max; }
};

glm::mat4 Unscaled(const GameObject& o) {
  return glm::translate(glm::mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation());
}

// The x extent of a canvas's shown widgets in the canvas's own units, at resting size;
// `m` places `o` in the canvas.
void Measure(const GameObject& o, const glm::mat4& m, Span& span) {
  if (!o.activeInHierarchy()) return;
  glm::vec2 size(0);
  if (const Image* i = o.Get<Image>(); i && i->enabled()) size = i->size;
  if (const Text* t = o.Get<Text>(); t && t->enabled() && !t->text.empty()) size = t->size;
  if (size.x > 0 && size.y > 0)
    for (const float cx : {-0.5f, 0.5f})
      for (const float cy : {-0.5f, 0.5f}) {
        const float x = (m * glm::vec4(cx * size.x, cy * size.y, 0, 1)).x;
        span.min = std::min(span.min, x);
        span.max = std::max(span.max, x);
      }
  for (const auto& ch : o.children())
    if (ch && !ch->Get<Canvas>()) Measure(*ch, m * Unscaled(*ch), span);  // a canvas below draws apart
}

// The on-screen x extent of every world-space canvas at or under `o`, and the depth of
// the last one found.
void OnScreen(const GameObject& o, const Camera& cam, float scale, Span& span, float& depth) {
  if (!o.activeInHierarchy()) return;
  if (const Canvas* c = o.Get<Canvas>(); c && c->enabled() && c->worldSpace) {
    Span local;
    Measure(o, glm::mat4(1), local);
    if (const auto at = cam.Project(o.position()); at && !local.empty()) {
      // Scaled by its distance, as the renderer draws it.
      const float k = c->unitsPerPixel * cam.CanvasUnitsPerWorldUnit(at->depth) * scale;
      span.min = std::min(span.min, at->canvas.x + k * local.min);
      span.max = std::max(span.max, at->canvas.x + k * local.max);
      depth = at->depth;
    }
  }
  for (const auto& ch : o.children())
    if (ch) OnScreen(*ch, cam, scale, span, depth);
}

}  // namespace

void KeepInView(GameObject& o, float swell, float margin) {
  const Camera* cam = Camera::Main(o.scene());
  if (!cam) return;
  Span span;
  float depth = 0;
  OnScreen(o, *cam, o.lossyScale().x * swell, span, depth);
  if (span.empty()) return;
  const float half = kCanvasWidth * 0.5f - margin;
  float shift = 0;  // canvas units
  if (span.max - span.min > 2 * half) shift = -(span.min + span.max) * 0.5f;
  else if (span.max > half) shift = half - span.max;
  else if (span.min < -half) shift = -half - span.min;
  if (shift == 0) return;
  // Sideways in the view a world unit makes as many canvas units as upwards.
  o.SetPosition(o.position() + cam->gameObject().right() * (shift / cam->CanvasUnitsPerWorldUnit(depth)));
}

}  // namespace vt
