#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Routine Panel::rutineBlink() {
//     co_await Wait(0.5);         // ends at the first frame after 0.5 s of game time
//     co_await NextFrame();       // resumes next frame (so does Wait(0))
//     co_await WaitUntil([&] { return ready; });   // tested once per frame
//     co_await Await(request);    // anything with done(): HTTP, review flow...
//     co_await EndOfFrame();      // after the frame has been rendered
//   }
//
// Starting one (Component::StartRoutine) runs its first step at once. Waits resume in the
// frame's routine step, EndOfFrame after rendering. A sequence ends for good when its
// body returns, when it is stopped through its handle, when its object is deactivated or
// destroyed, or when its scene unloads; the handle tells which, and the body never
// resumes after any of them.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/handle.h"

namespace vt {

class Component;

enum class RoutineEnd { Running, Finished, Stopped, Deactivated, Destroyed, SceneUnloaded };
const char* RoutineEndName(RoutineEnd e);

struct RoutineState;

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept;
    void return_void() {}
    void unhandled_exception();
  };
  using CoHandle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(CoHandle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  ~Routine();
  CoHandle release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  CoHandle h_;
};

enum class WaitKind { None, Seconds, Frame, Until, EndOfFrame };

struct RoutineState {
  Routine::CoHandle handle;
  Handle<Component> owner;
  RoutineEnd end = RoutineEnd::Running;
  bool executing = false;
  WaitKind wait = WaitKind::None;
  double waitStart = 0;
  double waitSeconds = 0;
  int64_t waitFrame = 0;
  std::function<bool()> until;
  ~RoutineState();
};

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : s_(std::move(s)) {}
  bool running() const { return s_ && s_->end == RoutineEnd::Running; }
  explicit operator bool() const { return running(); }
  RoutineEnd end() const { return s_ ? s_->end : RoutineEnd::Finished; }
  void Stop();
  const std::shared_ptr<RoutineState>& state() const { return s_; }

 private:
  std::shared_ptr<RoutineState> s_;
};

// Awaitables.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  // A condition that already holds does not wait at all.
  bool await_ready() const { return kind == WaitKind::Until && until && until(); }
  void await_suspend(Routine::CoHandle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return {WaitKind::Seconds, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::Frame, 0, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
template <class Op>
WaitAwaiter Await(std::shared_ptr<Op> op) {
  return {WaitKind::Until, 0, [op] { return !op || op->done(); }};
}

// The scheduler, owned by a scene.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  std::shared_ptr<RoutineState> Start(Routine routine, Component* owner);
  // Resumes every sequence whose wait is over (not EndOfFrame ones).
  void Step(double now, int64_t frame);
  void StepEndOfFrame();
  void StopOwnedBy(const Component* owner, RoutineEnd why);
  void StopAll(RoutineEnd why);
  size_t running() const;

 private:
  void Resume(const std::shared_ptr<RoutineState>& s);
  void Collect();
  std::vector<std::shared_ptr<RoutineState>> list_;
};

}  // namespace vt
