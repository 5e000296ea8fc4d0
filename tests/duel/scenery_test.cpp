// The scenery behaviours: cloud alpha and the cloud cap, the texture scroll, the pulse.
#include <gtest/gtest.h>

#include "duel/CloudManager.h"
#include "duel/Exclamacion.h"
#include "duel/SuperFollow.h"
#include "duel/TextureMover.h"
#include "platform/engine/random.h"
#include "platform/engine/render_components.h"
#include "platform/prefs/prefs.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

// Checks the scenery behaviours by building a small scene, running a counted number of frames and
// reading the objects' state. The alpha formula is tested on its own as a plain function, and the
// cloud test then uses that function to work out what spawned clouds should look like. The other
// tests share a fixture that fixes the random seed and unloads the scene afterwards. Frame counts
// stand for time at 60 frames a second, and starting a scene already runs the first frame.
struct AlphaCase {
  const char* name;
  float z;
  int alpha;
};

TEST(CloudAlpha, FollowsDepthAndKeepsTheLowEightBits) {
  // The alpha is 35 + 255 * z / (5 * 2), cut to a whole number: z = 2.5 gives 98.75 and so 98.
  const AlphaCase cases[] = {
      {"at the manager", 0, 35},
      {"far end of the band", 5, 162},
      {"half way", 2.5f, 98},
      {"in front, below the start", -1, 9},
      {"past the band wraps", 20, 33},  // 35 + 510 = 545, low byte 33
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CloudManager::CloudAlpha(35, c.z, 5, 2), c.alpha);
  }
}

class Scenery : public ::testing::Test {
 protected:
  // Preferences live in memory and the seed is fixed, so a test neither depends on saved values
  // nor varies between runs.
  void SetUp() override {
    log::SetTerminal(false);
    SetPrefs(MakeMemoryStore());
    Rng().Seed(3);
  }
  void TearDown() override { Engine::Get().UnloadScene(); }
};

// The sprite renderer is needed because the cloud's alpha is read from its colour.
Template Cloud() {
  return {"cloud", [](Scene& s) -> GameObject& {
            GameObject& o = s.Create("cloud");
            o.Add<SpriteRenderer>();
            return o;
          }};
}

TEST_F(Scenery, CloudsStartWithTheirDepthAlphaAndNeverPassTwenty) {
  CloudManager* cm = nullptr;
  test::StartScene([&](Scene& s) {
    GameObject& o = s.Create("clouds");
    o.SetLocalPosition({0, 4, 10});
    cm = &o.Add<CloudManager>();
    cm->cloudPrefab = Cloud();
    cm->cantityStart = 6;
    cm->secondsColdow = {0.01f, 0.01f};  // a new cloud every frame while there is room
    cm->velocity = {500, 500};           // none reaches the far side during the test
    cm->maxDistanceZ = 5;
  });
  GameObject& band = cm->gameObject();
  ASSERT_EQ(band.childCount(), 6u);
  for (auto& c : band.children()) {
    // Depth is the cloud's local z within the band, so the manager's own z of 10 must not count.
    const int want = CloudManager::CloudAlpha(35, c->localPosition().z, 5, 2);
    EXPECT_FLOAT_EQ(c->Get<SpriteRenderer>()->color.a, want / 255.0f);
    EXPECT_GE(c->localPosition().z, 0);
    EXPECT_LE(c->localPosition().z, 5);
  }
  for (int f = 0; f < 60; ++f) {
    test::Frames(1);
    ASSERT_LE(band.childCount(), 20u) << "frame " << f;
  }
  EXPECT_EQ(band.childCount(), 20u);
  // A cloud gone makes room for exactly one more at the next spawn step.
  band.scene().Destroy(*band.child(0));
  test::Frames(1);
  // The first frame leaves 19: the replacement does not come in the frame that removes the old
  // cloud.
  EXPECT_EQ(band.childCount(), 19u);
  test::Frames(1);
  EXPECT_EQ(band.childCount(), 20u);
}

TEST_F(Scenery, CloudsReachTheOtherSideAndGo) {
  CloudManager* cm = nullptr;
  test::StartScene([&](Scene& s) {
    cm = &s.Create("clouds").Add<CloudManager>();
    cm->cloudPrefab = Cloud();
    cm->cantityStart = 3;
    // No new cloud can come within the 70 frames, so a count of 0 proves that all three starters
    // left.
    cm->secondsColdow = {100, 100};
    cm->velocity = {1, 1};
  });
  EXPECT_EQ(cm->gameObject().childCount(), 3u);
  test::Frames(70);
  EXPECT_EQ(cm->gameObject().childCount(), 0u);
}

TEST_F(Scenery, TextureOffsetGrowsByVelocityFromOne) {
  TextureMover* tm = nullptr;
  auto mat = MakeMaterial("water", {1, 1, 1, 1});
  test::StartScene([&](Scene& s) {
    tm = &s.Create("water").Add<TextureMover>();
    tm->velocity = 0.5f;
    tm->material = mat;
  });
  // The first frame ran with the start; 59 more make one second.
  test::Frames(59);
  // The offset starts at 1 and gains 0.5 over the second; it is not wrapped back below 1.
  EXPECT_NEAR(tm->offset(), 1.5f, 1e-4);
  EXPECT_NEAR(mat->textureOffset.x, 1.5f, 1e-4);
  EXPECT_EQ(mat->textureOffset.y, 0);
}

TEST_F(Scenery, MarkPulsesDownAndBackForEver) {
  GameObject* mark = nullptr;
  test::StartScene([&](Scene& s) {
    mark = &s.Create("mark");
    mark->Add<Exclamacion>();  // 0.25 s each way to 0.95
  });
  test::Frames(15);
  EXPECT_NEAR(mark->localScale().x, 0.95f, 1e-3);
  test::Frames(15);
  EXPECT_NEAR(mark->localScale().x, 1.0f, 1e-3);
  // Six half pulses are three whole ones, so the scale is back at 1. Checking a different axis at
  // each stop shows that all three pulse together.
  test::Frames(15 * 6);
  EXPECT_NEAR(mark->localScale().y, 1.0f, 1e-3);
  test::Frames(15);
  EXPECT_NEAR(mark->localScale().z, 0.95f, 1e-3);
}

TEST_F(Scenery, SuperFollowCatchesUpWithoutOvershoot) {
  GameObject* target = nullptr;
  GameObject* follower = nullptr;
  test::StartScene([&](Scene& s) {
    target = &s.Create("target");
    target->SetLocalPosition({6, 0, -3});
    follower = &s.Create("follower");
    auto& sf = follower->Add<SuperFollow>();
    sf.target = Handle<GameObject>(*target);
    // At 60 frames a second the factor is 120 / 60 = 2. Unclamped, a follower starting at the
    // origin would land at (12, 0, -6), twice as far as the target.
    sf.speed = 120;  // dt * speed > 1 is clamped to a full step
  });
  // No further frames are run, so the frame within StartScene must be enough to land exactly on
  // the target.
  EXPECT_EQ(follower->position(), target->position());
}

}  // namespace
}  // namespace vt
