// The arena draw: no repeats, the one-arena case, the developer switch, and the three
// built arenas playing on the same walled rectangle.
#include <gtest/gtest.h>

#include <set>

#include "app/scenes/arenas.h"
#include "core/ProfileKeys.h"
#include "duel/CloudManager.h"
#include "duel/MapManager.h"
#include "duel/TextureMover.h"
#include "platform/engine/random.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

// Fixture that gives each test a fresh preference store and a seeded generator, then builds small
// scenes around a MapManager. The store outlives each Load, so the arena recorded under
// PP_LAST_MAP by one load is what the next load's draw must avoid.
class ArenaDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    SetPrefs(MakeMemoryStore());
    // Seeded before any draw, so each test sees the same sequence on every run.
    Rng().Seed(7);
  }
  void TearDown() override { Engine::Get().UnloadScene(); }

  // The defaults give three arenas and no forcing; mapForce counts only together with forceMap.
  struct Options {
    int arenas = 3;
    bool forceMap = false;
    int mapForce = 0;
  };
  // A scene with `arenas` plain children under "maps" and a MapManager over them.
  MapManager& Load(Options o) {
    Scene& s = test::StartScene([o](Scene& scene) {
      GameObject& maps = scene.Create("maps");
      for (int i = 0; i < o.arenas; ++i) scene.Create("arena" + std::to_string(i), &maps);
      auto& mm = scene.Create("mapManager").Add<MapManager>();
      mm.maps = Handle<GameObject>(maps);
      mm.forceMap = o.forceMap;
      mm.mapForce = o.mapForce;
    });
    // The callback adds a single manager, so the front one is it. The scene owns it: don't use the
    // reference after the scene is unloaded.
    return *s.All<MapManager>().front();
  }
  static std::vector<int> Active(const MapManager& mm) {
    std::vector<int> out;
    // Reads each arena's own switch, so the result is the child indices left on, in ascending
    // order.
    for (size_t i = 0; i < mm.maps->childCount(); ++i)
      if (mm.maps->child(i)->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(ArenaDraw, ReloadsNeverShowTheSameArenaTwiceInARow) {
  // -1 matches no index, so the first draw may give any of the three arenas.
  Prefs().SetInt(ProfileKeys::PP_LAST_MAP, -1);
  std::set<int> seen;
  int last = -1;
  for (int load = 0; load < 60; ++load) {
    MapManager& mm = Load({});
    auto active = Active(mm);
    // Has to stop the test on failure, since active[0] is read next and the list could be empty.
    ASSERT_EQ(active.size(), 1u) << "load " << load;
    EXPECT_NE(active[0], last) << "load " << load;
    EXPECT_EQ(Prefs().GetInt(ProfileKeys::PP_LAST_MAP), active[0]);
    last = active[0];
    seen.insert(last);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ArenaDraw, AfterTheLastArenaOnlyTheOthersAreDrawn) {
  std::set<int> drawn;
  for (int i = 0; i < 200; ++i) {
    // Of indices 0 to 2 the last shown, 2, is excluded, which leaves 0 and 1; the set below proves
    // that both turn up.
    const int d = MapManager::DrawIndex(3, 2);
    ASSERT_TRUE(d == 0 || d == 1) << d;
    drawn.insert(d);
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1}));
}

// The plain no-repeat draw spins for ever here; one arena is shown every time instead.
TEST_F(ArenaDraw, OneArenaIsShownAgainWithoutDrawing) {
  // Nothing stored, the sole arena itself, and an index beyond the list: each must lead to 0, and
  // the load must write 0 over it.
  for (int last : {-1, 0, 0, 4}) {
    SCOPED_TRACE(last);
    EXPECT_EQ(MapManager::DrawIndex(1, last), 0);
    Prefs().SetInt(ProfileKeys::PP_LAST_MAP, last);
    MapManager& mm = Load({.arenas = 1});
    EXPECT_EQ(Active(mm), std::vector<int>{0});
    EXPECT_EQ(Prefs().GetInt(ProfileKeys::PP_LAST_MAP), 0);
  }
}

TEST_F(ArenaDraw, ForcedArenaIsShownAndTheDrawIsStillRecorded) {
  Prefs().SetInt(ProfileKeys::PP_LAST_MAP, 1);
  // The stored 1 keeps the draw to 0 or 2 while the forced 1 is shown, so here the recorded index
  // differs from the visible one.
  MapManager& mm = Load({.forceMap = true, .mapForce = 1});
  EXPECT_EQ(Active(mm), std::vector<int>{1});
  const int drawn = Prefs().GetInt(ProfileKeys::PP_LAST_MAP);
  EXPECT_TRUE(drawn == 0 || drawn == 2) << drawn;
}

TEST_F(ArenaDraw, NoArenasIsALogLineNotACrash) {
  // Cleared first, so the line found below can only come from this load.
  log::ClearRecorded();
  MapManager& mm = Load({.arenas = 0});
  EXPECT_TRUE(Active(mm).empty());
  EXPECT_TRUE(log::Contains("arena: MapManager has no arenas"));
}

// The built arenas: one shown, each a complete arena on the same rectangle.
TEST_F(ArenaDraw, BuiltArenasShareTheirWallsAndCarryTheirScenery) {
  Prefs().SetInt(ProfileKeys::PP_LAST_MAP, -1);
  GameObject* maps = nullptr;
  test::StartScene([&](Scene& s) { maps = &BuildArenas(s); });
  ASSERT_NE(maps, nullptr);
  ASSERT_GE(maps->childCount(), 3u);
  int shown = 0;
  std::vector<std::vector<glm::vec3>> walls;
  std::set<std::string> floors;
  for (size_t i = 0; i < maps->childCount(); ++i) {
    GameObject& arena = *maps->child(i);
    SCOPED_TRACE(arena.name);
    shown += arena.activeSelf();
    std::vector<glm::vec3> w;
    // Looks at direct children only, and takes positions local to the arena, so where the arena
    // itself stands doesn't matter.
    for (auto& c : arena.children())
      if (c->tag == "wall") {
        ASSERT_NE(c->Get<Collider>(), nullptr);
        w.push_back(c->localPosition());
      }
    EXPECT_EQ(w.size(), 4u);
    walls.push_back(w);
    EXPECT_NE(arena.GetInChildren<CloudManager>(), nullptr);
    auto* mover = arena.GetInChildren<TextureMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->material && !mover->material->texture.empty());
    for (auto& c : arena.children())
      if (c->name == "floor") floors.insert(c->Get<MeshRenderer>()->material->texture);
  }
  EXPECT_EQ(shown, 1);
  // Compares element by element and exactly, so the walls must also be created in the same order
  // in each arena.
  for (size_t i = 1; i < walls.size(); ++i) EXPECT_EQ(walls[i], walls[0]);
  // A set drops duplicates, so a texture used by two arenas, or an arena without a floor, makes
  // the count fall short.
  EXPECT_EQ(floors.size(), maps->childCount()) << "each arena has a floor of its own";
}

}  // namespace
}  // namespace vt
