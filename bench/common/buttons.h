#pragma once
// The benches drive the game as a player would: a button is pressed once it shows.
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt::bench {

// The button with this binding ("Class.Operation") that a player could press now, or null.
inline Button* Pressable(std::string_view binding) {
  Scene* s = Engine::Get().scene();
  if (!s) return nullptr;
  for (Button* b : s->All<Button>())
    if (b->binding() == binding && b->gameObject().activeInHierarchy() && b->enabled()) return b;
  return nullptr;
}

}  // namespace vt::bench
