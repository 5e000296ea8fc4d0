/*
 * Animates objects by reading a start value, blending it towards an end value and writing the
 * result back through closures. The factory methods all go through Make, which appends to one
 * list; Update then advances that list, runs callbacks and removes finished entries. Cancelling
 * only marks an entry, so it may be done from a callback while Update is walking the list. With
 * reduced motion, tagged tweens on screen canvases are written by WriteCalm instead of the easing
 * curve.
 */
#include "platform/engine/tween.h"

#include <tweeny/easing.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"

namespace vt {

// Only the input is clamped. The elastic and back curves leave the 0 to 1 range on the way, so a
// written value can briefly pass its end points.
float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  using namespace tweeny;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::ElasticOut: return easing::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::BackIn: return easing::backIn.run(t, 0.0f, 1.0f);
    case Ease::BackOut: return easing::backOut.run(t, 0.0f, 1.0f);
    case Ease::BounceIn: return easing::bounceIn.run(t, 0.0f, 1.0f);
    case Ease::BounceOut: return easing::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::CircIn: return easing::circularIn.run(t, 0.0f, 1.0f);
    case Ease::QuintOut: return easing::quinticOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

// Values of every shape travel as a vec4, so one update path serves vectors and single numbers.
// The returned reference points to a heap object: it survives growth of the list, but not the
// sweep that removes the finished tween.
Tween& Tweens::Make(GameObject& o, double duration, std::function<glm::vec4()> read,
                    std::function<void(glm::vec4)> write, glm::vec4 to) {
  auto t = std::make_unique<Tween>();
  t->id_ = next_++;
  t->target_ = Handle<GameObject>(o);
  t->duration_ = duration;
  t->read_ = std::move(read);
  t->write_ = std::move(write);
  t->to_ = to;
  // A first reading; a delayed tween reads again when its delay is over.
  t->from_ = t->read_ ? t->read_() : glm::vec4(0);
  t->createdFrame_ = Engine::Get().time().frame;
  list_.push_back(std::move(t));
  return *list_.back();
}

namespace {
glm::vec4 V4(glm::vec3 v) { return {v, 0}; }
glm::vec3 WithAxis(glm::vec3 v, int axis, float value) {
  v[axis] = value;
  return v;
}

// Tags the tween for reduced motion. Value and DelayedCall skip this and keep Motion::None, so
// they are never calmed.
Tween& Moving(Tween::Motion m, Tween& t) {
  t.motion_ = m;
  return t;
}

// Under a screen canvas (not a world-space one, not the 3D scene).
bool OnScreenUi(const GameObject& o) {
  // The nearest canvas decides, starting with the object itself, so a world-space canvas nested in
  // a screen one counts as world-space.
  for (const GameObject* p = &o; p; p = p->parent().get())
    if (const Canvas* c = p->Get<Canvas>()) return !c->worldSpace;
  return false;
}

// A change small enough to be a wiggle or a punch rather than a pop-in or a slide.
bool Small(const Tween& t, glm::vec4 from, glm::vec4 to) {
  // A turn is small whatever its angle, and a move never is.
  if (t.motion_ == Tween::Motion::Turn) return true;
  if (t.motion_ != Tween::Motion::Scale) return false;
  const glm::vec3 a(from), b(to);
  const float smallest = std::min({a.x, a.y, b.x, b.y});
  const float largest = std::max({a.x, a.y, b.x, b.y});
  // Scaling from 1 to 1.2 on all axes changes by about 0.35, below 0.6 * 1.2 = 0.72, so it is
  // small. A pop-in from 0 fails the first test.
  return smallest > 0.05f && glm::length(b - a) < 0.6f * largest;
}

void SetGroupAlpha(GameObject& o, float alpha) {
  CanvasGroup* g = o.Get<CanvasGroup>();
  if (!g) {
    // An object without a group is already opaque, so a group is added only when there is
    // something to fade.
    if (alpha >= 1) return;
    g = &o.Add<CanvasGroup>();
  }
  g->alpha = std::clamp(alpha, 0.0f, 1.0f);
}
}  // namespace

Tween& Tweens::Move(GameObject& o, glm::vec3 to, double d) {
  // The closures hold a handle, not a reference, because the object may be destroyed first. Update
  // tests the target before it calls them.
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return V4(h->position()); }, [h](glm::vec4 v) { h->SetPosition(glm::vec3(v)); }, V4(to)));
}
Tween& Tweens::MoveX(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return glm::vec4(h->position().x); },
              [h](glm::vec4 v) { auto p = h->position(); p.x = v.x; h->SetPosition(p); }, glm::vec4(to)));
}
Tween& Tweens::MoveY(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return glm::vec4(h->position().y); },
              [h](glm::vec4 v) { auto p = h->position(); p.y = v.x; h->SetPosition(p); }, glm::vec4(to)));
}
Tween& Tweens::MoveLocal(GameObject& o, glm::vec3 to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return V4(h->localPosition()); }, [h](glm::vec4 v) { h->SetLocalPosition(glm::vec3(v)); }, V4(to)));
}
Tween& Tweens::MoveLocalX(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return glm::vec4(h->localPosition().x); }, [h](glm::vec4 v) { h->SetLocalPosition(WithAxis(h->localPosition(), 0, v.x)); }, glm::vec4(to)));
}
Tween& Tweens::MoveLocalY(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return glm::vec4(h->localPosition().y); }, [h](glm::vec4 v) { h->SetLocalPosition(WithAxis(h->localPosition(), 1, v.x)); }, glm::vec4(to)));
}
Tween& Tweens::MoveLocalZ(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Move, Make(o, d, [h] { return glm::vec4(h->localPosition().z); }, [h](glm::vec4 v) { h->SetLocalPosition(WithAxis(h->localPosition(), 2, v.x)); }, glm::vec4(to)));
}
Tween& Tweens::Scale(GameObject& o, glm::vec3 to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Scale, Make(o, d, [h] { return V4(h->localScale()); }, [h](glm::vec4 v) { h->SetLocalScale(glm::vec3(v)); }, V4(to)));
}
// Blends the plain angle, with no search for the shorter way round: from 350 to 10 it passes
// through 180.
Tween& Tweens::RotateZ(GameObject& o, float to, double d) {
  Handle<GameObject> h(o);
  return Moving(Tween::Motion::Turn, Make(o, d, [h] { return glm::vec4(h->localEuler().z); },
              [h](glm::vec4 v) { auto e = h->localEuler(); e.z = v.x; h->SetLocalEuler(e); }, glm::vec4(to)));
}
Tween& Tweens::Value(GameObject& owner, float from, float to, double d, std::function<void(float)> set) {
  Tween& t = Make(owner, d, nullptr, [set = std::move(set)](glm::vec4 v) { set(v.x); }, glm::vec4(to));
  // With no reader, Make leaves the start at zero, so it is set here; a delay does not change it.
  t.from_ = glm::vec4(from);
  return t;
}
// Uses only the delay and the completion callback. Zero seconds still waits for a later frame,
// since Update skips a tween in the frame that made it.
Tween& Tweens::DelayedCall(GameObject& owner, double seconds, std::function<void()> fn) {
  Tween& t = Make(owner, 0, nullptr, nullptr, glm::vec4(0));
  t.isCall_ = true;
  t.onComplete_ = std::move(fn);
  t.delay(seconds);
  return t;
}

void Tweens::WriteCalm(Tween& t, glm::vec4 from, glm::vec4 to, bool end) {
  if (t.pingPong_) return;  // a pulse or a swing for ever: held still
  if (!t.write_) return;
  if (Small(t, from, to)) {
    t.write_(to);
    return;
  }
  // A one-second tween fades out for 0.1 s, jumps, fades in by 0.2 s and then stays opaque until
  // it ends. One shorter than 0.2 s splits its own length in half.
  const double fade = std::min(t.duration_, kCalmFadeSeconds), half = fade * 0.5;
  GameObject& o = *t.target_;
  if (!end && t.elapsed_ < half) {
    SetGroupAlpha(o, static_cast<float>(1 - t.elapsed_ / half));
    return;
  }
  t.write_(to);
  // The last step forces full opacity, so the object is not left half faded; testing half first
  // avoids a division by zero.
  SetGroupAlpha(o, end || half <= 0 ? 1.0f : static_cast<float>((t.elapsed_ - half) / half));
}

// The entry stays in the list, and in count, until Update sweeps it, but IsRunning turns false at
// once.
void Tweens::Cancel(TweenId id) {
  for (auto& t : list_)
    if (t->id_ == id) t->done_ = true;
}

void Tweens::CancelAll(const GameObject& target) {
  for (auto& t : list_)
    if (t->target_.get() == &target) t->done_ = true;
}

bool Tweens::IsRunning(TweenId id) const {
  for (auto& t : list_)
    if (t->id_ == id) return !t->done_;
  return false;
}

void Tweens::Update(double dt, int64_t frame) {
  constexpr double kEps = 1e-6;
  const size_t n = list_.size();  // tweens made by callbacks start next frame
  for (size_t i = 0; i < n; ++i) {
    // A raw pointer to the tween is kept because a callback may grow the list and move its
    // unique_ptrs.
    Tween* t = list_[i].get();
    if (t->done_) continue;
    if (!t->target_) {
      t->done_ = true;
      continue;
    }
    if (t->createdFrame_ == frame) continue;
    double step = dt;
    if (!t->started_) {
      t->delay_ -= step;
      if (t->delay_ > kEps) continue;
      // Time beyond the delay counts towards the tween: 0.05 s left and a step of 0.08 s start it
      // 0.03 s in. A remainder within kEps would give a negative step, hence the zero below.
      step = -t->delay_;
      if (step < 0) step = 0;
      t->started_ = true;
      if (t->read_) t->from_ = t->read_();
    }
    // Decided at the start of each forward run, so a changed setting does not switch a tween
    // midway.
    if (t->elapsed_ == 0 && t->forward_ && t->motion_ != Tween::Motion::None)
      t->calm_ = TheSettings().reduceMotion && OnScreenUi(*t->target_);
    if (t->isCall_) {
      // Marked done before the callback, so IsRunning is already false inside it.
      t->done_ = true;
      if (t->onComplete_) t->onComplete_();
      continue;
    }
    t->elapsed_ += step;
    // The tolerance keeps rounding in the summed steps from costing an extra frame. On the end
    // step k is exactly 1.
    const bool end = t->duration_ <= 0 || t->elapsed_ >= t->duration_ - kEps;
    const float k = end ? 1.0f : static_cast<float>(t->elapsed_ / t->duration_);
    // The way back swaps the ends and runs the curve from 0 again, rather than playing it in
    // reverse.
    const glm::vec4 a = t->forward_ ? t->from_ : t->to_;
    const glm::vec4 b = t->forward_ ? t->to_ : t->from_;
    if (t->calm_) {
      WriteCalm(*t, a, b, end);
    } else if (t->write_) {
      t->write_(a + (b - a) * Evaluate(t->ease_, k));
    }
    if (!end) continue;
    // A ping-pong never reaches the completion callback; it ends by cancelling or by losing its
    // target.
    if (t->pingPong_) {
      t->forward_ = !t->forward_;
      t->elapsed_ = 0;
      continue;
    }
    t->done_ = true;
    // The callback may make new tweens; `t` stays valid because list_ holds pointers.
    if (t->onComplete_ && t->target_) t->onComplete_();
  }
  // Removal waits until the walk is over, so the indexes stay valid during it.
  std::erase_if(list_, [](const std::unique_ptr<Tween>& t) { return t->done_; });
}

}  // namespace vt
