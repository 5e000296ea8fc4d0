// The player profile: first-run defaults, the experience-and-level rule, money.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "core/CanvasController.h"
#include "menus/SkinsManager.h"
#include "platform/prefs/prefs.h"
#include "tests/common/engine_test_util.h"
#include "tests/common/write_log.h"

namespace vt {
namespace {

// Non-owning pointers to the components of the scene built last.
struct Profile {
  CanvasController* cc;
  Text* money;
  Text* level;
  Image* bar;
};

// A scene with the skin catalogue, the screen controller and its three displays; `before`
// fills the store before the controller's creation step runs. No player skin manager, so
// the stored currentSkin reaches the controller as it was written.
Profile StartProfile(const std::function<void(PrefStore&)>& before = {},
                     std::unique_ptr<PrefStore> store = MakeMemoryStore()) {
  // The store must be installed and filled before the scene starts, because the controller reads
  // its markers and writes defaults during creation.
  SetPrefs(std::move(store));
  if (before) before(Prefs());
  // Static so that the captureless scene builder can fill it; callers receive a copy of the
  // pointers.
  static Profile p;
  test::StartScene([](Scene& s) {
    s.Create("skinsManager").Add<SkinsManager>();
    GameObject& o = s.Create("canvasController");
    auto& cc = o.Add<CanvasController>();
    GameObject& m = s.Create("money");
    GameObject& l = s.Create("level");
    GameObject& b = s.Create("bar");
    cc.money = Handle<Text>(m.Add<Text>());
    cc.playerLvl = Handle<Text>(l.Add<Text>());
    cc.currentExp = Handle<Image>(b.Add<Image>());
    p = {&cc, m.Get<Text>(), l.Get<Text>(), b.Get<Image>()};
  });
  return p;
}

// Comparing whole maps makes an extra key fail as surely as a missing or wrong one. The check on
// isString also means that a fresh start may not store any string, currentSkin included.
TEST(FirstRun, FreshInstallWritesTheTwentyFourDefaults) {
  log::SetTerminal(false);
  StartProfile();
  const std::map<std::string, int> want = {
      {"playerCurrentExp", 0}, {"randomName", -1},  {"lastMap", -1},        {"freeSkin", 2},
      {"gamesPlayed", 0},      {"optionSound", 1},  {"optionVibration", 1}, {"optionLuck", 1},
      {"videoFreeSkin", 0},    {"videoBonus", 0},   {"videoPowers", 0},     {"rate", 5},
      {"lastGameResult", 0},   {"base", 1},         {"habilityVideoFree", 0}, {"playerLevel", 1},
      {"habilityDamage", 0},   {"habilityCritic", 0}, {"habilityLife", 0},  {"habilityMoney", 0},
      {"habilitySpin", 0},     {"habilityShield", 0}, {"money", 0},         {"ranking", 0}};
  std::map<std::string, int> have;
  for (const auto& e : Prefs().All()) {
    ASSERT_FALSE(e.isString) << e.key;
    have[e.key] = e.intValue;
  }
  EXPECT_EQ(have, want);
}

// A kill halfway through the first start must leave all of a block's defaults or none:
// gamesPlayed stored without optionSound would read as sound off from then on.
TEST(FirstRun, EachStartWritesItsDefaultsInOneTransaction) {
  // The three starting stores cover both blocks together, the progression block alone and the
  // first block alone.
  const std::function<void(PrefStore&)> befores[] = {
      {},
      [](PrefStore& p) { p.SetInt("gamesPlayed", 3); },
      [](PrefStore& p) { p.SetInt("playerLevel", 2); },
  };
  for (const auto& before : befores) {
    auto owned = std::make_unique<WriteLog>();
    // Ownership of the log moves into Prefs, so this reference is kept to read the writes
    // afterwards. It relies on that store staying installed until the checks are done.
    WriteLog& store = *owned;
    StartProfile(
        [&](PrefStore& p) {
          if (before) before(p);
          // Drops the writes made by the setup itself. They happen outside a transaction and would
          // carry scope 0, which would fail the comparison below.
          store.writes.clear();
        },
        std::move(owned));
    ASSERT_FALSE(store.writes.empty());
    for (const auto& w : store.writes) EXPECT_EQ(w.scope, store.writes.front().scope) << w.key;
    // Equal numbers alone are not enough: writes made with no transaction at all would agree on 0.
    EXPECT_NE(store.writes.front().scope, 0) << "written outside a transaction";
  }
}

// gamesPlayed guards the first block and playerLevel guards the progression block, each
// independently of the other. The skin cases show a third write: a currentSkin naming a known skin
// gets its own key set, while a name that is a profile key or unknown must add and change nothing.
TEST(FirstRun, BlocksAreKeyedOnTheirOwnMarkers) {
  struct Case {
    const char* name;
    std::function<void(PrefStore&)> before;
    std::vector<std::string> written;  // keys the start adds
  };
  const Case cases[] = {
      {"both markers: only the equipped skin is re-marked",
       [](PrefStore& p) {
         p.SetInt("gamesPlayed", 9);
         p.SetInt("playerLevel", 4);
         p.SetString("currentSkin", "cherry");
       },
       {"cherry"}},
      {"both markers and a currentSkin that names a profile key: nothing written",
       [](PrefStore& p) {
         p.SetInt("gamesPlayed", 9);
         p.SetInt("playerLevel", 4);
         p.SetInt("money", 250);
         p.SetString("currentSkin", "money");
       },
       {}},
      {"both markers and a currentSkin that names no key: nothing written",
       [](PrefStore& p) {
         p.SetInt("gamesPlayed", 9);
         p.SetInt("playerLevel", 4);
         p.SetString("currentSkin", "nosuchskin");
       },
       {}},
      {"gamesPlayed without playerLevel: only the progression block",
       [](PrefStore& p) { p.SetInt("gamesPlayed", 3); },
       {"habilityCritic", "habilityDamage", "habilityLife", "habilityMoney", "habilityShield", "habilitySpin", "money",
        "playerLevel", "ranking"}},
      {"playerLevel without gamesPlayed: only the first block, and no empty skin key",
       [](PrefStore& p) { p.SetInt("playerLevel", 2); },
       {"base", "freeSkin", "gamesPlayed", "habilityVideoFree", "lastGameResult", "lastMap", "optionLuck", "optionSound",
        "optionVibration", "playerCurrentExp", "randomName", "rate", "videoBonus", "videoFreeSkin", "videoPowers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the setup once on a scratch store to learn the starting keys and values. StartProfile
    // then installs a new store and runs the same setup again, so the difference is what the start
    // itself added.
    SetPrefs(MakeMemoryStore());
    c.before(Prefs());
    std::map<std::string, int> before;
    for (auto& e : Prefs().All()) before[e.key] = e.intValue;
    StartProfile(c.before);
    std::vector<std::string> added;
    for (auto& e : Prefs().All()) {
      auto was = before.find(e.key);
      if (was == before.end()) added.push_back(e.key);
      else if (!e.isString) {
        EXPECT_EQ(e.intValue, was->second) << e.key << " was overwritten";
      }
    }
    // The comparison depends on order: the expected lists are alphabetical, and so must be the
    // order in which All() returns the keys.
    EXPECT_EQ(added, c.written);
  }
  // The stored progress is left as it was.
  EXPECT_EQ(Prefs().GetInt("playerLevel"), 2);
}

// The cases fit a need of 100 + 15 * level. At level 1 that is 115, so 100 + 20 leaves 5, shown as
// 5 of the next need, 130. From 200 + 50 the rest is 135, already above 130, yet the level rises
// only once and the bar stops at 1. Level -2 needs 70, so adding 80 leaves 10 of 85 at level -1.
TEST(Experience, AddExpRaisesAtMostOneLevelAndCarriesTheRest) {
  struct Case {
    const char* name;
    int level, exp, add;
    int wantLevel, wantExp;
    float wantFill;
  };
  const Case cases[] = {
      {"level 1 needs 115: 100 + 20 -> level 2 with 5 of 130", 1, 100, 20, 2, 5, 5.0f / 130},
      {"exactly the need leaves 0", 1, 0, 115, 2, 0, 0},
      {"one short stays", 1, 0, 114, 1, 114, 114.0f / 115},
      {"level 10 needs 250", 10, 0, 250, 11, 0, 0},
      {"level 2 to 3 needs 130", 2, 129, 1, 3, 0, 0},
      {"zero changes nothing", 3, 40, 0, 3, 40, 40.0f / 145},
      {"a carry above the new need fills the bar, one level only", 1, 200, 50, 2, 135, 1},
      {"level 0 (out of range) needs 100", 0, 90, 10, 1, 0, 0},
      {"a negative level is read as stored", -2, 0, 80, -1, 10, 10.0f / 85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p = StartProfile([&](PrefStore& s) {
      // Both markers are present, so the start writes neither block of defaults over the values of
      // the case.
      s.SetInt("gamesPlayed", 1);
      s.SetInt("playerLevel", c.level);
      s.SetInt("playerCurrentExp", c.exp);
    });
    p.cc->AddExp(c.add);
    EXPECT_EQ(Prefs().GetInt("playerLevel"), c.wantLevel);
    EXPECT_EQ(Prefs().GetInt("playerCurrentExp"), c.wantExp);
    // The displays are checked along with the store, since AddExp has to refresh both.
    EXPECT_EQ(p.level->text, std::to_string(c.wantLevel));
    EXPECT_NEAR(p.bar->fill(), c.wantFill, 1e-5);
  }
}

// There is no floor and no ceiling: 20 - 50 is stored as -30, and INT_MAX + 1 comes out as
// INT_MIN. The sum therefore has to wrap in a defined way rather than rely on signed overflow.
TEST(Money, OperationsRewriteFromAFreshReadWithoutBounds) {
  struct Case {
    const char* name;
    int stored;
    int add, rest;
    int want;
  };
  const Case cases[] = {
      {"add", 100, 50, 0, 150},
      {"rest", 100, 0, 30, 70},
      {"rest beyond the coins goes negative", 20, 0, 50, -30},
      {"a huge stored value wraps instead of failing", INT_MAX, 1, 0, INT_MIN},
      {"add then rest", 0, 5000, 4999, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p = StartProfile([&](PrefStore& s) {
      s.SetInt("gamesPlayed", 1);
      s.SetInt("playerLevel", 1);
      s.SetInt("money", c.stored);
    });
    // Zero in a case means that the operation is not called, so a row can test either one alone or
    // both in sequence, as in 0 + 5000 - 4999 = 1.
    if (c.add) p.cc->AddMoney(c.add);
    if (c.rest) p.cc->MoneyRest(c.rest);
    EXPECT_EQ(p.cc->GetCurrentMoney(), c.want);
    EXPECT_EQ(p.money->text, std::to_string(c.want));
  }
}

// From a fresh profile the button adds exactly 5000 coins but a varying amount of experience,
// accepted from 35 to 49. That is below the 115 needed at level 1, so the level must not move.
TEST(Money, TestButtonAddsCoinsAndLessThanALevel) {
  Profile p = StartProfile();
  p.cc->ButtonTestAddThings();
  EXPECT_EQ(Prefs().GetInt("money"), 5000);
  EXPECT_EQ(Prefs().GetInt("playerLevel"), 1);
  EXPECT_GE(Prefs().GetInt("playerCurrentExp"), 35);
  EXPECT_LT(Prefs().GetInt("playerCurrentExp"), 50);
}

}  // namespace
}  // namespace vt
