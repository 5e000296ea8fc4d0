#include "duel/InView.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>
#include <vector>

#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt {
namespace {

struct Span {
  float min = 1e9f, max = -1e9f;
  bool empty() const { return min > max; }
};

// Only canvas x is wanted, so only the x row of the canvas-from-widget matrix is carried:
// a vec4 times each child's unscaled local matrix (rotation, then translation) instead of
// whole 4x4 products. This runs for every label every frame.
glm::vec4 RowThrough(const glm::vec4& row, const GameObject& o) {
  const glm::mat3 r = glm::mat3_cast(o.localRotation());
  const glm::vec3 p = o.localPosition();
  return {row.x * r[0][0] + row.y * r[0][1] + row.z * r[0][2], row.x * r[1][0] + row.y * r[1][1] + row.z * r[1][2],
          row.x * r[2][0] + row.y * r[2][1] + row.z * r[2][2], row.x * p.x + row.y * p.y + row.z * p.z + row.w};
}

// What a label is made of, found by walking its objects once and kept while the hierarchy
// and the scene's components stay as they were (the walk, not the arithmetic, was the cost
// of every label every frame). A canvas's extent is kept with what it was measured from
// (the widgets' local poses, sizes, texts and enabled flags) and measured again when any
// of that changed.
struct Sized {
  const Component* component;  // an Image or a Text
  bool text;
};
struct Widget {
  const GameObject* object;
  int parent;  // index of the widget it sits under; -1 for the canvas itself
  std::vector<Sized> sizes;  // its Images and Texts, in order
};
// A size as the measure takes it; a switched-off component or an empty text counts not.
struct Seen {
  glm::vec2 size{0};
  bool counts = false;
  bool operator==(const Seen&) const = default;
};
Seen SizeOf(const Sized& s) {
  if (!s.component->enabled()) return {};
  if (s.text) {
    const auto* t = static_cast<const Text*>(s.component);
    return {t->size, !t->text.empty()};
  }
  return {static_cast<const Image*>(s.component)->size, true};
}
struct LabelCanvas {
  const GameObject* object;
  const Canvas* canvas;
  std::vector<Widget> widgets;  // parents before children
  bool measured = false;
  Span extent;
  std::vector<uint32_t> moves;   // each widget's local moves when measured
  std::vector<Seen> sizes;  // each size as measured, widget by widget
};
struct Label {
  SlotId id;
  const Scene* scene = nullptr;
  uint64_t version = 0, epoch = 0;
  std::vector<LabelCanvas> canvases;  // depth-first, as they are placed
};

void CollectWidgets(const GameObject& o, int parent, std::vector<Widget>& out) {
  if (!o.activeInHierarchy()) return;
  Widget w{&o, parent, {}};
  for (const auto& c : o.components())
    if (const bool text = detail::IsA<Text>(*c); text || detail::IsA<Image>(*c)) w.sizes.push_back({c.get(), text});
  const int me = static_cast<int>(out.size());
  out.push_back(std::move(w));
  for (const auto& ch : o.children())
    if (ch && !ch->Get<Canvas>()) CollectWidgets(*ch, me, out);  // a canvas below draws apart
}

void CollectCanvases(const GameObject& o, std::vector<LabelCanvas>& out) {
  if (!o.activeInHierarchy()) return;
  if (const Canvas* c = o.Get<Canvas>()) {
    LabelCanvas lc{&o, c, {}, false, {}, {}, {}};
    CollectWidgets(o, -1, lc.widgets);
    out.push_back(std::move(lc));
  }
  for (const auto& ch : o.children())
    if (ch) CollectCanvases(*ch, out);
}

Label& LabelOf(const GameObject& o) {
  static std::unordered_map<const GameObject*, Label> known;
  Label& l = known[&o];
  const uint64_t version = o.scene().version(), epoch = GameObject::hierarchyEpoch();
  if (l.id == o.id() && l.scene == &o.scene() && l.version == version && l.epoch == epoch) return l;
  if (known.size() > 256)  // labels come and go with their hits: forget the gone ones
    std::erase_if(known, [&](const auto& e) { return e.first != &o && slots::Resolve(e.second.id) != e.first; });
  Label& fresh = known[&o];
  fresh = {o.id(), &o.scene(), version, epoch, {}};
  CollectCanvases(o, fresh.canvases);
  return fresh;
}

bool StillAsMeasured(const LabelCanvas& lc) {
  if (!lc.measured) return false;
  size_t k = 0;
  for (size_t i = 0; i < lc.widgets.size(); ++i) {
    const Widget& w = lc.widgets[i];
    if (w.object->localMoves() != lc.moves[i]) return false;
    for (const Sized& sz : w.sizes)
      if (SizeOf(sz) != lc.sizes[k++]) return false;
  }
  return true;
}

// The x extent of a canvas's shown widgets in the canvas's own units, at resting size.
Span Measure(LabelCanvas& lc, std::vector<glm::vec4>& rows) {
  if (StillAsMeasured(lc)) return lc.extent;
  Span span;
  rows.resize(lc.widgets.size());
  lc.moves.clear();
  lc.sizes.clear();
  for (size_t i = 0; i < lc.widgets.size(); ++i) {
    const Widget& w = lc.widgets[i];
    lc.moves.push_back(w.object->localMoves());
    rows[i] = w.parent < 0 ? glm::vec4(1, 0, 0, 0) : RowThrough(rows[w.parent], *w.object);
    const size_t first = lc.sizes.size();
    for (const Sized& sz : w.sizes) lc.sizes.push_back(SizeOf(sz));
    glm::vec2 size(0);
    for (size_t k = 0; k < w.sizes.size(); ++k) {  // a Text wins over an Image
      const Seen& seen = lc.sizes[first + k];
      if (!seen.counts) continue;
      if (w.sizes[k].text) {
        size = seen.size;
        break;
      }
      if (size == glm::vec2(0)) size = seen.size;
    }
    if (size.x > 0 && size.y > 0) {
      // The corners' x: centre plus or minus the half extents along the row.
      const glm::vec4& row = rows[i];
      const float reach = std::abs(row.x) * size.x * 0.5f + std::abs(row.y) * size.y * 0.5f;
      span.min = std::min(span.min, row.w - reach);
      span.max = std::max(span.max, row.w + reach);
    }
  }
  lc.measured = true;
  lc.extent = span;
  return span;
}

// The on-screen x extent of every world-space canvas at or under the label, and the
// depth of the last one found.
void OnScreen(Label& label, const Camera& cam, float scale, Span& span, float& depth) {
  static std::vector<glm::vec4> rows;
  for (LabelCanvas& lc : label.canvases) {
    if (!lc.canvas->enabled() || !lc.canvas->worldSpace) continue;
    const Span local = Measure(lc, rows);
    if (const auto at = cam.Project(lc.object->position()); at && !local.empty()) {
      // Scaled by its distance, as the renderer draws it.
      const float k = lc.canvas->unitsPerPixel * cam.CanvasUnitsPerWorldUnit(at->depth) * scale;
      span.min = std::min(span.min, at->canvas.x + k * local.min);
      span.max = std::max(span.max, at->canvas.x + k * local.max);
      depth = at->depth;
    }
  }
}

}  // namespace

void KeepInView(GameObject& o, float swell, float margin) {
  const Camera* cam = Camera::Main(o.scene());
  if (!cam) return;
  Span span;
  float depth = 0;
  if (!o.activeInHierarchy()) return;
  OnScreen(LabelOf(o), *cam, o.lossyScale().x * swell, span, depth);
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
