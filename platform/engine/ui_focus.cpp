#include "platform/engine/ui_focus.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"

namespace vt {
namespace {

constexpr int kArrivingFrames = 60;  // a page move takes a quarter of that; then give up

glm::vec2 CanvasCentre(const Button& b) {
  const glm::vec3 p = b.gameObject().position();
  return {p.x, p.y};
}

glm::vec2 CanvasSize(const Button& b) {
  const glm::vec3 s = b.gameObject().lossyScale();
  return b.size * glm::vec2(std::abs(s.x), std::abs(s.y));
}

// A locked button that answers a press still takes the ring, so keys get the refusal too.
bool Answers(const Button& b) { return b.interactable || !b.refusedOperation.empty(); }

constexpr float kRow = 40;  // canvas units: centres closer than this in y share a row

bool SameRow(const Button& a, const Button& b) { return std::abs(CanvasCentre(a).y - CanvasCentre(b).y) <= kRow; }

void Press(Button& b) {
  if (b.interactable) b.Click();
  else b.Refuse();
}

// Gives the key to a shown pager when the button is the last of its row that way.
Button* TurnPage(Scene& scene, const std::vector<Button*>& buttons, size_t at, int step) {
  const size_t beside = at + static_cast<size_t>(step);  // wraps past either end
  if (beside < buttons.size() && SameRow(*buttons[at], *buttons[beside])) return nullptr;
  for (FocusPager* pager : scene.All<FocusPager>()) {
    const auto* c = dynamic_cast<const Component*>(pager);
    if (c && !c->isActiveAndEnabled()) continue;
    if (Button* b = pager->TurnPageFrom(*buttons[at], step)) return b;
  }
  return nullptr;
}

}  // namespace

std::vector<Button*> FocusableButtons(Scene& scene) {
  std::vector<Button*> out;
  for (Button* b : scene.All<Button>()) {
    if (!b->gameObject().activeInHierarchy() || !b->enabled() || !Answers(*b)) continue;
    // A button under another panel, or off the screen (a shop page not scrolled to), is
    // out of reach, as it is for a finger.
    const glm::vec2 c = CanvasCentre(*b);
    if (std::abs(c.x) > kCanvasWidth / 2 || std::abs(c.y) > kCanvasHeight / 2) continue;
    if (TopButtonAt(scene, c) != b) continue;
    out.push_back(b);
  }
  // Rows first (canvas y is up), buttons on about the same row from left to right.
  std::stable_sort(out.begin(), out.end(), [](Button* a, Button* b) {
    const glm::vec2 pa = CanvasCentre(*a), pb = CanvasCentre(*b);
    if (std::abs(pa.y - pb.y) > kRow) return pa.y > pb.y;
    return pa.x < pb.x;
  });
  return out;
}

void KeyboardFocus::OnFrame() {
  const Input& in = TheInput();
  if (in.PointerDown()) shown_ = false;
  const bool next = in.KeyDown(Key::Down) || in.KeyDown(Key::Right) || in.KeyDown(Key::Tab);
  const bool prev = in.KeyDown(Key::Up) || in.KeyDown(Key::Left);
  const bool press = in.KeyDown(Key::Enter) || in.KeyDown(Key::Space);
  const int side = in.KeyDown(Key::Right) ? 1 : in.KeyDown(Key::Left) ? -1 : 0;
  Button* focus = nullptr;
  if (shown_ || next || prev) {
    const std::vector<Button*> buttons = FocusableButtons(scene());
    const auto at = std::find(buttons.begin(), buttons.end(), focused_.get());
    const bool kept = at != buttons.end();
    if (kept || !shown_ || !arriving_ || !arriving_->isActiveAndEnabled() || ++arrivingFrames_ > kArrivingFrames)
      arriving_ = {};
    if (arriving_) {
      // Still sliding in with its page: the ring rides along, keys wait.
    } else if (buttons.empty()) {
      focused_ = {};
    } else if (next || prev) {
      // The first key shows the ring where it stands, or on the first button.
      size_t i = kept ? static_cast<size_t>(at - buttons.begin()) : 0;
      Button* paged = shown_ && kept && side != 0 ? TurnPage(scene(), buttons, i, side) : nullptr;
      if (paged) {
        focused_ = Handle<Button>(*paged);
        arriving_ = focused_;
        arrivingFrames_ = 0;
      } else {
        if (shown_ && kept) i = (i + (next ? 1 : buttons.size() - 1)) % buttons.size();
        focused_ = Handle<Button>(*buttons[i]);
      }
      shown_ = true;
    } else if (!kept) {
      // The panel it was on closed: the ring moves to what is shown now.
      focused_ = Handle<Button>(*buttons.front());
    }
    focus = shown_ ? focused_.get() : nullptr;
    if (focus && press && !next && !prev && !arriving_) Press(*focus);
  }
  if (GameObject* r = ring.get()) {
    const bool visible = focus != nullptr && focus->gameObject().activeInHierarchy();
    if (r->activeSelf() != visible) r->SetActive(visible);
    if (!visible) return;
    const glm::vec2 c = CanvasCentre(*focus), s = CanvasSize(*focus) + 2 * margin;
    r->SetLocalPosition({c.x, c.y, 0});
    const auto& edges = r->children();
    const glm::vec2 offsets[4] = {{0, s.y / 2}, {0, -s.y / 2}, {-s.x / 2, 0}, {s.x / 2, 0}};
    const glm::vec2 sizes[4] = {{s.x + thickness, thickness},
                                {s.x + thickness, thickness},
                                {thickness, s.y + thickness},
                                {thickness, s.y + thickness}};
    for (size_t i = 0; i < edges.size() && i < 4; ++i) {
      GameObject* e = edges[i].get();
      if (!e) continue;
      e->SetLocalPosition({offsets[i].x, offsets[i].y, 0});
      if (Image* img = e->Get<Image>()) {
        img->size = sizes[i];
        img->color = color;
      }
    }
  }
}

void KeyboardFocus::Describe(Fields& f) {
  f("ring", ring)("margin", margin)("thickness", thickness)("shown", shown_)("focused", focused_);
}

KeyboardFocus& AddKeyboardFocus(Scene& scene) {
  GameObject& root = scene.Create("keyboardFocus");
  Canvas& canvas = root.Add<Canvas>();
  canvas.sortOrder = 1000;
  GameObject& ring = scene.Create("focusRing", &root);
  for (const char* edge : {"top", "bottom", "left", "right"}) scene.Create(edge, &ring).Add<Image>();
  ring.SetActive(false);
  KeyboardFocus& focus = root.Add<KeyboardFocus>();
  focus.ring = Handle<GameObject>(ring);
  return focus;
}

}  // namespace vt
