// The skin catalogue: the shipped records, sorting, ownership by key presence, video
// skins on offer, the opponent's weighted draw and the fallbacks for unknown ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/CanvasController.h"
#include "menus/SkinManagerEnemy.h"
#include "menus/SkinManagerPlayer.h"
#include "menus/SkinsManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

// Tests the skin catalogue and the two components that dress tanks from it. Load builds a small
// scene with one catalogue and two tanks, and the tests then read what the components left on the
// mesh renderers, in the preferences and in the recorded log. Preferences and log are shared
// global state that the fixture renews before each test, so anything a component should find when
// the scene starts must be stored before Load. Rec makes bare skins for tests that replace the
// shipped list through SetCatalogue.
Skin Rec(std::string id, int order, bool video = false) {
  Skin s;
  s.id = std::move(id);
  s.orderId = order;
  s.isVideoSkin = video;
  s.mat_Bottom = MakeMaterial(s.id + "_bottom", {});
  s.mat_Top = MakeMaterial(s.id + "_top", {});
  return s;
}

// A running scene with the catalogue, the player's tank and the opponent's tank, made in
// the game scene's order.
struct Dressing {
  // These point into the loaded scene, so the next Load or TearDown, which unloads it, leaves them
  // stale.
  SkinsManager* catalogue = nullptr;
  SkinManagerPlayer* player = nullptr;
  SkinManagerEnemy* enemy = nullptr;
  MeshRenderer *hull = nullptr, *turret = nullptr, *enemyHull = nullptr, *enemyTurret = nullptr;
};

// Gives each test an empty in-memory store, a cleared log and a fixed seed for the shared
// generator, so neither saved preferences nor an earlier test's draws can change a result.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    SetPrefs(MakeMemoryStore());
    Rng().Seed(1);
  }
  void TearDown() override { Engine::Get().UnloadScene(); }

  // The builder fills d while LoadScene runs, and by the time Load returns the player already
  // wears the stored skin. Unloading first lets a test call Load repeatedly.
  Dressing Load() {
    Dressing d;
    Engine& e = Engine::Get();
    e.UnloadScene();
    e.RegisterScene("skins", [&d](Scene& s) {
      d.catalogue = &s.Create("catalogue").Add<SkinsManager>();
      GameObject& you = s.Create("tankYou");
      d.hull = &s.Create("base", &you).Add<MeshRenderer>();
      d.turret = &s.Create("turret", &you).Add<MeshRenderer>();
      d.player = &you.Add<SkinManagerPlayer>();
      d.player->mesh_Base = d.hull;
      d.player->mesh_Torreta = d.turret;
      GameObject& other = s.Create("tankEnemy");
      d.enemyHull = &s.Create("base", &other).Add<MeshRenderer>();
      d.enemyTurret = &s.Create("turret", &other).Add<MeshRenderer>();
      d.enemy = &other.Add<SkinManagerEnemy>();
      d.enemy->tankBase = d.enemyHull;
      d.enemy->tankTorreta = d.enemyTurret;
    });
    e.LoadScene("skins");
    return d;
  }
};

// Every key of the profile, which no skin id may take.
std::set<std::string> ProfileKeys() {
  using C = CanvasController;
  // Ownership is the mere presence of a key named after the skin, so a skin sharing one of these
  // names would count as owned once the profile wrote it. The list is kept by hand: a new key of
  // the store has to be added here too.
  return {C::PP_GAMES_PLAYED, C::PP_PLAYERLEVEL, C::PP_CURRENT_EXP, C::PP_HABILITY_DAMAGE, C::PP_HABILITY_CRITIC,
          C::PP_HABILITY_LIFE, C::PP_HABILITY_MONEY, C::PP_HABILITY_SPIN, C::PP_HABILITY_SHIELD, C::PP_MONEY,
          C::PP_HABILITY_VIDEO_FREE, C::PP_RANKING, C::PP_RANDOM_NAME, C::PP_LAST_MAP, C::PP_FREE_SKIN,
          C::PP_CURRENT_SKIN, C::PP_OPTION_SOUND, C::PP_OPTION_VIBRATION, C::PP_OPTION_LUCK, C::PP_REGISTERED,
          C::PP_USER_NAME, C::PP_USER_ID, C::PP_VIDEO_FREE_SKIN, C::PP_VIDEO_BONUS, C::PP_VIDEO_POWERS, C::PP_RATE,
          C::PP_LASTGAMERESULT, "exclamationShop", "exclamationShare", "exclamationBrontivo", "screenshot"};
}

TEST_F(CatalogueTest, ShippedRecordsAreACompleteShop) {
  const std::vector<Skin> skins = LoadSkins();
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(log::Recorded().empty()) << "every shipped record parses: " << log::Recorded().front();
  // With at least 27 skins, each position 0-26 of the opponent's draw has a skin behind it.
  ASSERT_GE(skins.size(), 27u);
  std::set<std::string> ids;
  std::set<int> orders;
  std::set<std::pair<uint32_t, uint32_t>> looks;  // hull and turret colour, with the texture
  const auto keys = ProfileKeys();
  int video = 0;
  for (const Skin& s : skins) {
    SCOPED_TRACE(s.id);
    // insert().second is false for a value already in the set, so a repeated id or order fails
    // here.
    EXPECT_TRUE(ids.insert(s.id).second);
    EXPECT_TRUE(orders.insert(s.orderId).second);
    EXPECT_EQ(keys.count(s.id), 0u) << "a skin id may not be another key of the store";
    // Stops the test on a missing material, because the checks below dereference both.
    ASSERT_TRUE(s.mat_Bottom && s.mat_Top);
    // Packs a look into 32 bits: red, green and blue in the low 24, eight bits of the texture
    // name's hash on top. Red 1, green 0.5, blue 0 gives 0xFF7F00 in the low part. The turret is
    // packed without its texture, so two skins that differ only there count as the same look.
    auto pack = [](const Color& c, const std::string& t) {
      return static_cast<uint32_t>(c.r * 255) << 16 | static_cast<uint32_t>(c.g * 255) << 8 |
             static_cast<uint32_t>(c.b * 255) | static_cast<uint32_t>(std::hash<std::string>{}(t) & 0xFF) << 24;
    };
    EXPECT_TRUE(looks.insert({pack(s.mat_Bottom->color, s.mat_Bottom->texture), pack(s.mat_Top->color, "")}).second)
        << "each skin looks like itself";
    // The image is a path below sprites without its extension: "skins/a" is looked up as
    // sprites/skins/a.png.
    EXPECT_TRUE(std::filesystem::exists(AssetsDir() + "/sprites/" + s.image + ".png")) << s.image;
    if (!s.mat_Bottom->texture.empty()) {
      EXPECT_TRUE(std::filesystem::exists(AssetsDir() + "/textures/" + s.mat_Bottom->texture + ".png"));
    }
    EXPECT_GE(s.price, 0);
    video += s.isVideoSkin;
  }
  EXPECT_EQ(ids.count("base"), 1u);
  EXPECT_GE(video, 3);
}

TEST_F(CatalogueTest, SortsByOrderIdAndSharesItsList) {
  Dressing d = Load();
  d.catalogue->SetCatalogue({Rec("c", 30), Rec("a", 10), Rec("d", 40), Rec("b", 20)});
  std::vector<Skin>& all = d.catalogue->GetAllSkins();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].id + all[1].id + all[2].id + all[3].id, "abcd");
  EXPECT_EQ(&all, &d.catalogue->skins) << "the list itself, not a copy";
}

// Keys of either type count, since only HasKey-like presence matters. UnlockSkin itself stores the
// integer 1.
TEST_F(CatalogueTest, OwnershipIsTheKeysPresence) {
  Dressing d = Load();
  Prefs().SetInt("sky", 0);  // value 0 still owns it
  Prefs().SetString("cherry", "");
  EXPECT_TRUE(d.catalogue->CheckIfUnlocked("sky"));
  EXPECT_TRUE(d.catalogue->CheckIfUnlocked("cherry"));
  EXPECT_FALSE(d.catalogue->CheckIfUnlocked("grape"));
  d.catalogue->UnlockSkin("grape");
  EXPECT_EQ(Prefs().GetInt("grape"), 1);
}

TEST_F(CatalogueTest, UnlockingAnIdThatIsNoSkinWritesNothing) {
  Dressing d = Load();
  // The coin balance lives under "money", so an unlock that skipped the catalogue lookup would
  // overwrite 500 with 1.
  Prefs().SetInt("money", 500);
  d.catalogue->UnlockSkin("money");
  d.catalogue->UnlockSkin("");
  EXPECT_EQ(Prefs().GetInt("money"), 500);
  EXPECT_FALSE(Prefs().HasKey(""));
  EXPECT_TRUE(log::Contains("skins: cannot unlock \"money\""));
}

TEST_F(CatalogueTest, VideoSkinsOnOfferAreTheUnownedOnesInOrder) {
  Dressing d = Load();
  d.catalogue->SetCatalogue({Rec("v3", 3, true), Rec("plain", 1), Rec("v1", 0, true), Rec("v2", 2, true)});
  // Asks the catalogue afresh at each call, so the keys written between the checks take effect
  // without a reload.
  auto ids = [&] {
    std::string out;
    for (const Skin& s : d.catalogue->GetSkinsVideoAvailable()) out += s.id + " ";
    return out;
  };
  EXPECT_EQ(ids(), "v1 v2 v3 ");
  Prefs().SetInt("v2", 0);
  EXPECT_EQ(ids(), "v1 v3 ");
  Prefs().SetInt("v1", 1);
  Prefs().SetInt("v3", 1);
  EXPECT_EQ(ids(), "");
}

TEST_F(CatalogueTest, PlayerWearsTheEquippedSkinAndEquipsNewOnes) {
  // Has to precede Load, as the player reads the equipped id while the scene starts.
  Prefs().SetString("currentSkin", "tiger");
  Dressing d = Load();
  EXPECT_EQ(d.hull->material->name, "tiger_bottom");
  EXPECT_EQ(d.turret->material->name, "tiger_top");

  const Skin* gold = d.player->GetSkinById("gold");
  ASSERT_NE(gold, nullptr);
  d.player->ChangeSkinTemporary(*gold);
  EXPECT_EQ(d.hull->material->name, "gold_bottom");
  EXPECT_EQ(Prefs().GetString("currentSkin"), "tiger") << "a preview stores nothing";
  d.player->SetSkin(*gold);
  EXPECT_EQ(Prefs().GetString("currentSkin"), "gold");
  EXPECT_EQ(d.player->GetSkinById("Gold"), nullptr) << "ids compare exactly";
}

// A missing key is the normal first start: base is stored and nothing is logged, unlike a stored
// id that matches no skin.
TEST_F(CatalogueTest, FirstStartEquipsBase) {
  Dressing d = Load();
  EXPECT_EQ(Prefs().GetString("currentSkin"), "base");
  EXPECT_EQ(d.hull->material->name, "base_bottom");
  EXPECT_TRUE(log::Recorded().empty());
}

TEST_F(CatalogueTest, AnEquippedIdThatIsNoSkinFallsBackToBase) {
  for (const char* stored : {"money", "", "no-such-skin", "\x01\xff"}) {
    SCOPED_TRACE(stored);
    // Renews the store and log for each stored id; otherwise the "base" written by the previous
    // round and its log line would carry over.
    SetUp();
    Prefs().SetString("currentSkin", stored);
    Dressing d = Load();
    EXPECT_EQ(d.hull->material->name, "base_bottom");
    EXPECT_EQ(d.turret->material->name, "base_top");
    EXPECT_EQ(Prefs().GetString("currentSkin"), "base");
    EXPECT_TRUE(log::Contains("skins: the equipped skin"));
  }
}

TEST_F(CatalogueTest, OpponentWearsANamedSkinOrDrawsOne) {
  Dressing d = Load();
  d.enemy->SetSkin("neon");
  EXPECT_EQ(d.enemyHull->material->name, "neon_bottom");
  EXPECT_EQ(d.enemyTurret->material->name, "neon_top");
  EXPECT_FALSE(Prefs().HasKey("neon")) << "the opponent may wear what the player does not own";

  log::ClearRecorded();
  d.enemy->SetSkin("");
  EXPECT_TRUE(log::Recorded().empty()) << "no id is no fault";

  std::string huge(5000, 'x');
  for (const std::string& unknown : {std::string("Neon"), std::string("\x01\x02zz"), huge}) {
    log::ClearRecorded();
    // Cleared so that a material found afterwards must come from this SetSkin call.
    d.enemyHull->material = nullptr;
    d.enemy->SetSkin(unknown);
    ASSERT_NE(d.enemyHull->material, nullptr);
    ASSERT_NE(d.enemyTurret->material, nullptr);
    // An assertion, not an expectation, because the next lines index the first entry.
    ASSERT_EQ(log::Recorded().size(), 1u);
    EXPECT_NE(log::Recorded()[0].find("skins: the opponent's skin"), std::string::npos);
    EXPECT_LT(log::Recorded()[0].size(), 200u) << "an outside id is cut for the log";
  }
}

// The three groups of nine positions carry 75 %, 20 % and 5 % of the draws; position 0 alone takes
// half of the first group. The local generator keeps the result independent of the shared one.
TEST_F(CatalogueTest, OpponentsDrawFollowsItsWeights) {
  // Expected shares: position 0 37.5 %, each of 1-8 4.6875 %, each of 9-17 2.22 %, each
  // of 18-26 0.556 %. Bounds are about five standard deviations wide at 200000 draws.
  Random rng(7);
  constexpr int kDraws = 200000;
  std::map<int, int> hits;
  for (int i = 0; i < kDraws; ++i) hits[SkinManagerEnemy::DrawPosition(rng)]++;
  EXPECT_EQ(hits.begin()->first, 0);
  EXPECT_EQ(hits.rbegin()->first, 26);
  // Must come before share is used: its hits[p] would insert a zero entry for a position never
  // drawn and hide the gap.
  EXPECT_EQ(hits.size(), 27u) << "every position 0-26 can come up, nothing else";
  auto share = [&](int p) { return hits[p] / static_cast<double>(kDraws); };
  EXPECT_NEAR(share(0), 0.375, 0.006);
  for (int p = 1; p <= 8; ++p) EXPECT_NEAR(share(p), 0.046875, 0.0025) << p;
  for (int p = 9; p <= 17; ++p) EXPECT_NEAR(share(p), 20.0 / 900, 0.0017) << p;
  for (int p = 18; p <= 26; ++p) EXPECT_NEAR(share(p), 5.0 / 900, 0.0009) << p;
}

// DrawPosition knows nothing of the catalogue's size. About 58 % of its results (1 - 0.375 -
// 0.046875) lie past a list of two, so 200 rounds would soon expose an unbounded index.
TEST_F(CatalogueTest, ASmallCatalogueNeverDrawsPastItsEnd) {
  Dressing d = Load();
  d.catalogue->SetCatalogue({Rec("only", 0), Rec("two", 1)});
  for (int i = 0; i < 200; ++i) {
    d.enemy->SetSkin("");
    ASSERT_TRUE(d.enemyHull->material->name == "only_bottom" || d.enemyHull->material->name == "two_bottom");
  }
  d.catalogue->SetCatalogue({});
  d.enemy->SetSkin("");
  EXPECT_NE(d.enemyHull->material, nullptr) << "keeps the last pair";
}

// parses is the expected return of ParseSkin; logged is text the log must contain, where an empty
// string demands an empty log.
struct RecordCase {
  const char* name;
  const char* json;
  bool parses;
  const char* logged;
};

// Faults come in two grades. A bad id, order or video flag refuses the record, while a bad colour
// or missing material is logged but still returns true with a usable pair.
TEST_F(CatalogueTest, BadRecordsAreOneLineEach) {
  const RecordCase cases[] = {
      {"complete", R"({"id":"a","orderId":1,"price":5,"isVideoSkin":true,"mat_Bottom":{"color":"#FF0000"},"mat_Top":{"color":"#00FF0080"}})", true, ""},
      {"no id", R"({"orderId":1})", false, "no id"},
      {"empty id", R"({"id":""})", false, "no id"},
      {"not an object", R"([1,2])", false, "not a skin record"},
      {"orderId as text", R"({"id":"a","orderId":"1"})", false, "must be integers"},
      {"video as number", R"({"id":"a","isVideoSkin":1})", false, "isVideoSkin"},
      {"bad colour", R"({"id":"a","mat_Bottom":{"color":"red"},"mat_Top":{"color":"#123456"}})", true, "no usable colour"},
      {"missing materials", R"({"id":"a"})", true, "not a material description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::ClearRecorded();
    Skin s;
    EXPECT_EQ(ParseSkin(nlohmann::json::parse(c.json), "x.json", s), c.parses);
    if (*c.logged) {
      EXPECT_TRUE(log::Contains(c.logged));
    } else {
      EXPECT_TRUE(log::Recorded().empty());
    }
    if (c.parses) {
      EXPECT_TRUE(s.mat_Bottom && s.mat_Top) << "always a usable pair";
    }
  }
  // Relies on the complete record staying first in the table. Its turret colour ends in 80 hex,
  // which is alpha 128, and its image, absent from the JSON, is derived from the id.
  Skin s;
  ASSERT_TRUE(ParseSkin(nlohmann::json::parse(cases[0].json), "x.json", s));
  EXPECT_EQ(s.mat_Top->color, (Color::FromBytes(0, 255, 0, 128)));
  EXPECT_TRUE(s.isVideoSkin);
  EXPECT_EQ(s.image, "skins/a");
}

}  // namespace
}  // namespace vt
