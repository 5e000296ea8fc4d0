// The first second of the boot splash and of the start screen, captured at 30 frames a
// second as a screen recording would: without reduced motion the screen's pieces slide,
// pop and pulse over many captured frames; with it none is caught moving in two captured
// frames running (a move becomes one jump behind a fade).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/ProfileKeys.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

// Per object on a screen canvas: how many captured frames caught it moving (against the
// capture before), and the longest run of captured frames running in which it moved.
struct Motion {
  int moved = 0, longestRun = 0, run = 0;
};

using Recording = std::map<std::string, Motion>;

void Collect(const GameObject& o, std::map<const GameObject*, glm::mat4>& out) {
  if (!o.activeSelf()) return;
  out[&o] = o.localToWorld();
  for (const auto& c : o.children())
    if (c && !c->Get<Canvas>()) Collect(*c, out);
}

std::map<const GameObject*, glm::mat4> Capture() {
  std::map<const GameObject*, glm::mat4> out;
  for (Canvas* c : Engine::Get().scene()->All<Canvas>())
    if (!c->worldSpace && c->gameObject().activeInHierarchy()) Collect(c->gameObject(), out);
  return out;
}

bool Moved(const glm::mat4& a, const glm::mat4& b) {
  for (int col = 0; col < 2; ++col)
    for (int row = 0; row < 2; ++row)
      if (std::abs(a[col][row] - b[col][row]) > 0.005f) return true;  // a scale or a turn
  return std::abs(a[3][0] - b[3][0]) > 0.5f || std::abs(a[3][1] - b[3][1]) > 0.5f;  // half a canvas unit
}

Recording RecordFirstSecond(const std::string& scene, bool reduceMotion) {
  MutableSettings().reduceMotion = reduceMotion;
  InstallHeadlessServices();
  Prefs().SetInt(ProfileKeys::PP_GAMES_PLAYED, 0);
  Prefs().SetInt(ProfileKeys::PP_FREE_SKIN, 2);  // the start screen as a new player sees it, no gift over it
  Rng().Seed(1);
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  e.LoadScene(scene);
  e.Frame();
  Recording rec;
  auto before = Capture();
  for (int shot = 1; shot <= 30; ++shot) {
    e.Frame();
    e.Frame();  // 60 frames a second, captured at 30
    auto now = Capture();
    std::set<std::string> movedNow;
    for (const auto& [o, m] : now)
      if (auto it = before.find(o); it != before.end() && Moved(it->second, m)) movedNow.insert(o->name);
    for (auto& [name, motion] : rec)
      if (!movedNow.count(name)) motion.run = 0;
    for (const std::string& name : movedNow) {
      Motion& m = rec[name];
      ++m.moved;
      m.longestRun = std::max(m.longestRun, ++m.run);
    }
    before = std::move(now);
  }
  e.UnloadScene();
  MutableSettings().reduceMotion = false;
  return rec;
}

std::string Describe(const Recording& r) {
  std::string s;
  for (const auto& [name, m] : r)
    s += "\n  " + name + ": moved in " + std::to_string(m.moved) + " of 30 captured frames, " +
         std::to_string(m.longestRun) + " running";
  return s.empty() ? "\n  (nothing moved)" : s;
}

class ReducedMotionCapture : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { RegisterScenes(); }
  void TearDown() override { MutableSettings().reduceMotion = false; }
};

TEST_P(ReducedMotionCapture, TheFirstSecondMovesWithoutItAndHoldsStillWithIt) {
  const Recording full = RecordFirstSecond(GetParam(), false);
  const Recording calm = RecordFirstSecond(GetParam(), true);
  // Without it: something on the screen moves smoothly, across several captured frames.
  int smooth = 0;
  for (const auto& [name, m] : full) smooth += m.longestRun >= 3;
  EXPECT_GT(smooth, 0) << "without reduced motion:" << Describe(full);
  // With it: nothing is caught moving in two captured frames running, and nothing moves
  // more often than it did without it.
  std::vector<std::string> moving;
  for (const auto& [name, m] : calm) {
    const auto it = full.find(name);
    if (m.longestRun > 1 || m.moved > (it == full.end() ? 0 : it->second.moved)) moving.push_back(name);
  }
  EXPECT_TRUE(moving.empty()) << moving.size() << " objects still move with reduced motion, first " << moving[0]
                              << "; with it:" << Describe(calm) << "\nwithout it:" << Describe(full);
  RecordProperty("without", Describe(full));
  RecordProperty("with", Describe(calm));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReducedMotionCapture, ::testing::Values("boot", "game"));

}  // namespace
}  // namespace vt
