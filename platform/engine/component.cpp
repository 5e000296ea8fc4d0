/*
 * Links a component to the scene that runs it: enabling it queues its start, the default frame and
 * physics steps take it out of further calls, and its timed sequences run in the scene's runner
 * with the component as their owner.
 */
#include "platform/engine/component.h"

#include <atomic>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace vt {

namespace {
std::atomic<uint64_t> enableChanges{0};
}  // namespace

Component::~Component() = default;

Scene& Component::scene() const { return object_->scene(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  // Reached only on a real change, so setting the same value again leaves the epoch alone.
  enableChanges.fetch_add(1, std::memory_order_relaxed);
  enabled_ = on;
  // On an inactive object live_ stays false although enabled_ is now true.
  live_ = on && object_ && object_->activeInHierarchy();
  if (on && object_) object_->scene().QueueStart(*this);
}

uint64_t Component::enableEpoch() { return enableChanges.load(std::memory_order_relaxed); }

void Component::OnFrame() { takesFrame_ = false; }
void Component::OnPhysics() { takesPhysics_ = false; }

// Needs an attached component, as object_ is used unchecked.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (!object_->activeInHierarchy()) {
    Logf("engine: {} on '{}' cannot start a timed sequence while its object is inactive", TypeName(),
         object_->name);
    return {};
  }
  return RoutineHandle(scene().routines().Start(std::move(routine), this));
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() { scene().routines().StopOwnedBy(this, RoutineEnd::Stopped); }

double Component::Now() { return Engine::Get().time().time; }
float Component::DeltaTime() { return static_cast<float>(Engine::Get().time().deltaTime); }

}  // namespace vt
