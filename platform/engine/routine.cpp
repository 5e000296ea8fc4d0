/*
 * Drives timed sequences from suspension to suspension and frees their coroutine frames. The
 * promise and the scheduler's list share one state: awaiting writes the wait into it, and the two
 * step functions read it to decide whom to resume. Ending a sequence only marks that state, and
 * the first reason set stays; Collect later destroys the frame.
 */
#include "platform/engine/routine.h"

#include <cassert>
#include <exception>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vt {

const char* RoutineEndName(RoutineEnd e) {
  switch (e) {
    case RoutineEnd::Running: return "running";
    case RoutineEnd::Finished: return "finished";
    case RoutineEnd::Stopped: return "stopped";
    case RoutineEnd::Deactivated: return "deactivated";
    case RoutineEnd::Destroyed: return "destroyed";
    case RoutineEnd::SceneUnloaded: return "scene unloaded";
  }
  return "?";
}

// Runs before the body does, so the state is there for the first await and for the end of the
// body.
Routine Routine::promise_type::get_return_object() {
  state = std::make_shared<RoutineState>();
  auto h = CoHandle::from_promise(*this);
  state->handle = h;
  return Routine(h);
}

// Suspending here keeps the frame alive after the body returns, so Resume can still ask done() and
// Collect can destroy it. A reason set during the last step, such as Stopped, is kept.
std::suspend_always Routine::promise_type::final_suspend() noexcept {
  if (state && state->end == RoutineEnd::Running) state->end = RoutineEnd::Finished;
  return {};
}

void Routine::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Logf("routine: uncaught exception: {}", e.what());
  } catch (...) {
    Log("routine: uncaught exception");
  }
  std::terminate();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();  // never started
}

RoutineState::~RoutineState() {
  // The frame holds a shared_ptr to this state through its promise; the scheduler
  // destroys frames explicitly, so by now the handle is gone.
}

void RoutineHandle::Stop() {
  if (s_ && s_->end == RoutineEnd::Running) s_->end = RoutineEnd::Stopped;
}

// Notes the current frame as well as the time, because Step resumes only on a later frame: a
// Wait(0) begun in frame 10 ends in frame 11 at the earliest.
void WaitAwaiter::await_suspend(Routine::CoHandle h) {
  auto& st = *h.promise().state;
  st.wait = kind;
  st.waitSeconds = seconds;
  st.until = std::move(until);
  st.waitStart = Engine::Get().time().time;
  st.waitFrame = Engine::Get().time().frame;
}

RoutineScheduler::~RoutineScheduler() { StopAll(RoutineEnd::SceneUnloaded); }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Routine routine, Component* owner) {
  // From here the scheduler owns the frame; otherwise the Routine's destructor would destroy it on
  // return.
  auto h = routine.release();
  assert(h && "StartRoutine given an empty routine");
  auto state = h.promise().state;
  state->owner = Handle<Component>(owner);
  list_.push_back(state);
  Resume(state);
  return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
  // The executing test keeps a sequence from being resumed again from inside its own step.
  if (s->end != RoutineEnd::Running || !s->handle || s->executing) return;
  s->executing = true;
  s->wait = WaitKind::None;
  s->handle.resume();
  s->executing = false;
  if (s->handle.done() && s->end == RoutineEnd::Running) s->end = RoutineEnd::Finished;
}

void RoutineScheduler::Step(double now, int64_t frame) {
  const size_t n = list_.size();  // sequences started during this walk wait for next frame
  for (size_t i = 0; i < n && i < list_.size(); ++i) {
    // A copy, since the resumed body may start another sequence and make the list reallocate.
    auto s = list_[i];
    if (s->end != RoutineEnd::Running) continue;
    if (!s->owner) {
      s->end = RoutineEnd::Destroyed;
      continue;
    }
    bool ready = false;
    switch (s->wait) {
      case WaitKind::None: ready = false; break;
      case WaitKind::Frame: ready = frame > s->waitFrame; break;
      // The tolerance makes 120 frames of 1/60 s exactly 2 s.
      case WaitKind::Seconds: ready = frame > s->waitFrame && now - s->waitStart >= s->waitSeconds - 1e-6; break;
      // The condition is not called in the frame the wait began; an empty one counts as met.
      case WaitKind::Until: ready = frame > s->waitFrame && (!s->until || s->until()); break;
      case WaitKind::EndOfFrame: ready = false; break;
    }
    if (ready) Resume(s);
  }
  Collect();
}

// Needs no frame check: the walk visits an entry once, so a sequence that awaits EndOfFrame again
// waits for the next walk.
void RoutineScheduler::StepEndOfFrame() {
  const size_t n = list_.size();
  for (size_t i = 0; i < n && i < list_.size(); ++i) {
    auto s = list_[i];
    if (s->end == RoutineEnd::Running && s->wait == WaitKind::EndOfFrame) {
      if (!s->owner) {
        s->end = RoutineEnd::Destroyed;
        continue;
      }
      Resume(s);
    }
  }
  Collect();
}

// Marks without collecting, so entries do not shift under a walk in progress.
void RoutineScheduler::StopOwnedBy(const Component* owner, RoutineEnd why) {
  for (auto& s : list_)
    if (s->end == RoutineEnd::Running && s->owner.get() == owner) s->end = why;
}

void RoutineScheduler::StopAll(RoutineEnd why) {
  for (auto& s : list_)
    if (s->end == RoutineEnd::Running) s->end = why;
  Collect();
}

// Ended sequences still waiting for Collect are not counted.
size_t RoutineScheduler::running() const {
  size_t n = 0;
  for (auto& s : list_) n += s->end == RoutineEnd::Running;
  return n;
}

void RoutineScheduler::Collect() {
  // A frame is destroyed only while it is not executing: a sequence that deactivates its
  // own object runs on to its next suspension and is destroyed there.
  size_t w = 0;
  for (size_t r = 0; r < list_.size(); ++r) {
    auto& s = list_[r];
    if (s->end != RoutineEnd::Running && !s->executing) {
      if (s->handle) {
        auto h = s->handle;
        // Cleared before the frame goes, so a RoutineHandle that outlives it holds a state with no
        // dangling handle.
        s->handle = {};
        h.promise().state.reset();
        h.destroy();
      }
      continue;
    }
    // Closes gaps in order: with A and C running and B ended, C moves to slot 1 and the list
    // shrinks to 2.
    list_[w++] = std::move(s);
  }
  list_.resize(w);
}

}  // namespace vt
