#pragma once
// The tweening service: animates a scene object's position, scale or rotation, or a
// plain value, over a duration with a named curve, and runs delayed calls. Owned by the
// scene; tweens advance once per frame after the timed sequences.
//
// A tween or delayed call whose target object is destroyed ends quietly, without its
// completion callback. Cancel ends one without its callback, too. A tween with a delay
// reads its starting value when the delay is over; without one, when it is made.
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include <cstdint>

#include "platform/engine/handle.h"

namespace vt {

class GameObject;

enum class Ease { Linear, ElasticOut, BackIn, BackOut, BounceIn, BounceOut, CircIn, QuintOut };
float Evaluate(Ease ease, float t);  // t in [0, 1]; 0 -> 0 and 1 -> 1 for every curve

using TweenId = uint64_t;

class Tween {
 public:
  Tween& ease(Ease e) { ease_ = e; return *this; }
  Tween& delay(double seconds) { delay_ = seconds; started_ = seconds <= 0; return *this; }
  Tween& onComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
  // Runs from the start value to the end and back for ever (each way takes the duration).
  Tween& pingPong() { pingPong_ = true; return *this; }
  TweenId id() const { return id_; }
  // What the tween moves; with the reduceMotion setting, motion of screen UI is calm (below).
  enum class Motion { None, Move, Scale, Turn };
  Motion motion_ = Motion::None;

 private:
  friend class Tweens;
  TweenId id_ = 0;
  Handle<GameObject> target_;
  double duration_ = 0, elapsed_ = 0, delay_ = 0;
  bool started_ = true, pingPong_ = false, forward_ = true, done_ = false;
  Ease ease_ = Ease::Linear;
  glm::vec4 from_{0}, to_{0};
  std::function<glm::vec4()> read_;       // current value of the target, to start from
  std::function<void(glm::vec4)> write_;  // applies a value
  std::function<void()> onComplete_;
  bool isCall_ = false;
  int64_t createdFrame_ = -1;  // a tween counts time from the frame after it was made
  bool calm_ = false;
};

// With reduceMotion, a tween that moves, scales or turns an object of a screen canvas
// keeps its length and its completion, but shows no motion: a move or a pop-in or -out
// becomes a short fade out, a jump to the end value and a fade in; a small change (a
// wiggle, a punch, a turn) jumps to its end; a ping-pong holds still. The duel's objects
// and world-space canvases are unchanged.
constexpr double kCalmFadeSeconds = 0.2;

class Tweens {
 public:
  // World position, whole or one axis.
  Tween& Move(GameObject& o, glm::vec3 to, double duration);
  Tween& MoveX(GameObject& o, float to, double duration);
  Tween& MoveY(GameObject& o, float to, double duration);
  // Local position, whole or one axis.
  Tween& MoveLocal(GameObject& o, glm::vec3 to, double duration);
  Tween& MoveLocalX(GameObject& o, float to, double duration);
  Tween& MoveLocalY(GameObject& o, float to, double duration);
  Tween& MoveLocalZ(GameObject& o, float to, double duration);
  Tween& Scale(GameObject& o, glm::vec3 to, double duration);
  // The local Euler angle about z, in degrees.
  Tween& RotateZ(GameObject& o, float toDegrees, double duration);
  // A plain value, written through `set`; ends when `owner` is destroyed.
  Tween& Value(GameObject& owner, float from, float to, double duration, std::function<void(float)> set);
  // Calls fn after `seconds` of game time.
  Tween& DelayedCall(GameObject& owner, double seconds, std::function<void()> fn);

  void Cancel(TweenId id);
  void CancelAll(const GameObject& target);
  void Clear() { list_.clear(); }
  size_t count() const { return list_.size(); }
  bool IsRunning(TweenId id) const;

  void Update(double dt, int64_t frame);

 private:
  Tween& Make(GameObject& o, double duration, std::function<glm::vec4()> read,
              std::function<void(glm::vec4)> write, glm::vec4 to);
  static void WriteCalm(Tween& t, glm::vec4 from, glm::vec4 to, bool end);
  std::vector<std::unique_ptr<Tween>> list_;
  TweenId next_ = 1;
};

}  // namespace vt
