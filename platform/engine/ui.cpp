#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {

namespace {
// Used until SetScreenSize is called; the conversions and dispatch below take their screen size as
// an argument instead.
glm::vec2 gScreen{1080, 1920};
}

glm::vec2 ScreenSize() { return gScreen; }
void SetScreenSize(glm::vec2 size) { gScreen = size; }

void Text::DumpInline(Json& j) const {
  j["text"] = text;
  j["color"] = FieldTraits<Color>::Dump(color);
}
void Text::Describe(Fields& f) { f("text", text)("color", color); }

void Image::SetFill(float amount) { fill_ = std::clamp(amount, 0.0f, 1.0f); }
void Image::DumpInline(Json& j) const {
  j["sprite"] = sprite;
  j["color"] = FieldTraits<Color>::Dump(color);
  j["fill"] = fill_;
}
void Image::Describe(Fields& f) { f("sprite", sprite)("color", color).Computed("fill", [this] { return Json(fill_); }); }

void Slider::SetValue(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }
void Slider::DumpInline(Json& j) const { j["value"] = value_; }
void Slider::Describe(Fields& f) { f.Computed("value", [this] { return Json(value_); }); }

std::string Button::binding() const {
  // The target may be gone, and the log in CallBound still needs a name, hence the "?".
  Component* t = target.get();
  return std::string(t ? t->TypeName() : "?") + "." + operation;
}

namespace {
// Describes the target afresh on each call and finds the operation by name. Only one with no
// arguments fits, since a button has none to pass. The result is the operation's own, or false
// when it could not be called.
bool CallBound(const Button& b, const std::string& operation) {
  Component* t = b.target.get();
  if (!t) {
    Logf("ui: button '{}' is bound to {} whose component is gone", b.gameObject().name, b.binding());
    return false;
  }
  Fields f;
  t->Describe(f);
  const OpInfo* op = f.FindOp(operation);
  if (!op || op->arity != 0) {
    Logf("ui: button '{}' is bound to {}.{}, which is not an operation without arguments", b.gameObject().name,
         t->TypeName(), operation);
    return false;
  }
  std::string err;
  return op->call({}, err);
}
}  // namespace

bool Button::Click() {
  if (onClick) onClick(*this);
  if (!target) return CallBound(*this, operation);  // logs the lost target
  pressedAt = Engine::Get().time().time;
  return CallBound(*this, operation);
}

// With no refused operation this is a silent false, not a logged binding error.
bool Button::Refuse() { return !refusedOperation.empty() && CallBound(*this, refusedOperation); }

void Button::DumpInline(Json& j) const { j["enabled"] = interactable; }
void Button::Describe(Fields& f) { f("interactable", interactable)("operation", operation); }

float WidthOnPanel(const GameObject& parent, glm::vec2 pos, float width) {
  const Image* panel = parent.Get<Image>();
  if (!panel || std::abs(pos.y) >= panel->size.y * 0.5f) return width;
  return std::min(width, std::max(panel->size.x - 2 * std::abs(pos.x) - 24, 40.0f));
}

// The smaller ratio wins so that the whole canvas fits: 0.5 across and 0.75 down give 0.5.
float CanvasScale(glm::vec2 screen) { return std::min(screen.x / kCanvasWidth, screen.y / kCanvasHeight); }

// Moves the origin from the top left corner to the centre and turns y upwards. At scale 1 on a
// 1080 by 1920 screen, (0, 0) becomes (-540, 960). Both screen sides must be above zero, as the
// scale is a divisor.
glm::vec2 ScreenToCanvas(glm::vec2 p, glm::vec2 screen) {
  const float s = CanvasScale(screen);
  return {(p.x - screen.x * 0.5f) / s, (screen.y * 0.5f - p.y) / s};
}

glm::vec2 CanvasToScreen(glm::vec2 c, glm::vec2 screen) {
  const float s = CanvasScale(screen);
  return {c.x * s + screen.x * 0.5f, screen.y * 0.5f - c.y * s};
}

namespace {

// `size` centred on the object, its bottom edge lowered by `below` (both before scale).
bool Contains(const GameObject& o, glm::vec2 size, glm::vec2 point, float below = 0) {
  const glm::vec3 p = o.position();
  const glm::vec3 s = o.lossyScale();
  const glm::vec2 half = glm::abs(size * glm::vec2(s)) * 0.5f;
  const float drop = below * std::abs(s.y);
  return point.x >= p.x - half.x && point.x <= p.x + half.x && point.y >= p.y - half.y - drop &&
         point.y <= p.y + half.y;
}

void Collect(GameObject& o, glm::vec2 point, Component*& top);

// The topmost button under the point, interactable or not, or null when something else
// that takes presses covers it.
Button* TopButton(Scene& scene, glm::vec2 point) {
  // One result is shared by all the canvases, so a hit in a later canvas replaces one from an
  // earlier canvas.
  Component* top = nullptr;
  for (Canvas* canvas : scene.All<Canvas>())
    if (!canvas->worldSpace) Collect(canvas->gameObject(), point, top);
  // The cast gives null when an image is on top, which is how a panel shields the buttons beneath
  // it.
  return dynamic_cast<Button*>(top);
}

void Collect(GameObject& o, glm::vec2 point, Component*& top) {
  if (!o.activeInHierarchy()) return;
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* b = dynamic_cast<Button*>(c.get())) {
      if (Contains(o, b->size, point, b->reachBelow)) top = b;
    } else if (auto* img = dynamic_cast<Image*>(c.get())) {
      if (img->raycastTarget && Contains(o, img->size, point)) top = img;
    }
  }
  for (auto& ch : o.children())
    if (ch) Collect(*ch, point, top);
}

// The press being held, while the button it began on stays pressable; or the press that
// began on a shown button switched off, which may ask it to answer.
Handle<Button> gPressed, gRefused;
glm::vec2 gPressStart{0};
float gTravel = 0;  // furthest the held press has gone from where it began, canvas units

// Shown, switched on and big enough to be seen: a button still growing in from zero scale
// is not there yet for a finger.
bool Shown(const Button& b) {
  constexpr float kSmallest = 8;  // canvas units, either way
  if (!b.isActiveAndEnabled()) return false;
  // A 200 by 100 button at scale 0.05 measures 10 by 5 and is too small; at 0.1 it measures 20 by
  // 10 and counts.
  const glm::vec2 size = glm::abs(b.size * glm::vec2(b.gameObject().lossyScale()));
  return size.x >= kSmallest && size.y >= kSmallest;
}

bool Pressable(const Button& b) { return b.interactable && Shown(b); }

bool Settled(const Button& b, double now) { return b.shownSince >= 0 && now - b.shownSince >= kSettleSeconds - 1e-6; }

// What every button's shown state was last worked out from: whether a button is shown
// turns on its scene's buttons, the active flags, the enabled flags and the scales above
// it (its size is set when it is built). While none of those has moved on and the clock
// has not gone back, no button came or went from view, and the walk over them is skipped:
// most frames have no input and nothing popping in.
struct ShownFrom {
  uint64_t version = 0, hierarchy = 0, scales = 0, enables = 0;
  bool operator==(const ShownFrom&) const = default;
};
ShownFrom gShownFrom;
double gShownAt = 0;

void TrackShown(Scene& scene, double now) {
  const ShownFrom from{scene.version(), GameObject::hierarchyEpoch(), GameObject::scaleEpoch(),
                       Component::enableEpoch()};
  const bool same = from == gShownFrom && now >= gShownAt;
  gShownFrom = from;
  gShownAt = now;
  if (same) return;
  for (Button* b : scene.All<Button>()) {
    b->gameObject().WatchScale();
    if (!Shown(*b)) b->shownSince = -1;
    else if (b->shownSince < 0 || b->shownSince > now) b->shownSince = now;  // later: the clock was reset
  }
}

}  // namespace

Button* TopButtonAt(Scene& scene, glm::vec2 point) { return TopButton(scene, point); }

// A switched-off button on top gives null, not the button beneath it.
Button* ButtonAt(Scene& scene, glm::vec2 point) {
  Button* b = TopButton(scene, point);
  return b && b->interactable ? b : nullptr;
}

void DispatchUiPointer(Scene& scene, glm::vec2 screen) {
  Input& in = TheInput();
  const double now = Engine::Get().time().time;
  TrackShown(scene, now);
  const glm::vec2 point = ScreenToCanvas(in.PointerPosition(), screen);
  if (in.PointerDown()) {
    Button* b = TopButton(scene, point);
    if (b && !Settled(*b, now)) b = nullptr;  // it has only just appeared: the tap meant what was there before
    gPressed = Handle<Button>(b && Pressable(*b) ? b : nullptr);
    gRefused = Handle<Button>(b && !b->interactable && !b->refusedOperation.empty() && Shown(*b) ? b : nullptr);
    gPressStart = point;
    gTravel = 0;
  } else if (Button* held = gPressed.get(); held && !Pressable(*held)) {
    gPressed.reset();  // hidden or switched off under the finger: that press is spent
  }
  if (in.PointerDown() || in.PointerHeld() || in.PointerUp())
    gTravel = std::max(gTravel, glm::length(point - gPressStart));
  if (in.PointerUp()) {
    Button* b = gPressed.get();
    Button* r = gRefused.get();
    gPressed.reset();
    gRefused.reset();
    Button* under = TopButton(scene, point);
    const auto dragged = [](const Button* x) { return x && x->inSwipeView && gTravel > kTapSlop; };
    if (b && under == b && b->interactable && !dragged(b)) b->Click();
    else if (r && under == r && !r->interactable && Shown(*r) && !dragged(r)) r->Refuse();
  }
}

}  // namespace vt
