/*
 * Reads and writes a component's described fields by name, so a test can inspect or arrange its
 * state directly.
 */
#pragma once
// The real game scene, headless, for the duel's tests.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "duel/LifeBar.h"
#include "duel/TankEnemy.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/prefs/prefs.h"
#include "tests/common/game_scene_start.h"

namespace vt::test {

// An unknown name yields a default Json, not an error.
inline Json FieldOf(Component& c, const char* name) {
  Fields f;
  c.Describe(f);
  const FieldInfo* info = f.FindField(name);
  return info ? info->dump() : Json();
}

inline void SetFieldOf(Component& c, const char* name, Value v) {
  Fields f;
  c.Describe(f);
  std::string err;
  // An unknown name throws with err still empty.
  const FieldInfo* info = f.FindField(name);
  if (!info || !info->set(v, err)) throw std::runtime_error(std::string("cannot set ") + name + ": " + err);
}

}  // namespace vt::test
