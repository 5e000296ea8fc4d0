// The pictures of the skins show the tank the player drives: the picture scene holds the
// duel's drawn parts with the skin's materials, and the committed pictures are what the
// renderer draws of that scene today.
#include <gtest/gtest.h>

#include <map>

#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/ProfileKeys.h"
#include "menus/Skin.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"
#include "tests/common/temp_folders.h"
#include "tools/skins/pictures.h"

namespace vt {
namespace {

// The skins the cases wear: the first, a patterned one, a gift-only one.
const char* const kSkins[] = {"base", "royal", "pumpkin"};

const Skin& Find(const std::vector<Skin>& all, const std::string& id) {
  static const Skin none;
  for (const Skin& s : all)
    if (s.id == id) return s;
  ADD_FAILURE() << "no skin " << id;
  return none;
}

// One drawn part: where it hangs under the tank, its geometry and its material.
struct Part {
  size_t vertices = 0;
  glm::vec3 first{0}, last{0};
  glm::vec3 position{0}, euler{0};
  std::string material;
  Color color;
  std::string texture;
};
bool operator==(const Part& a, const Part& b) {
  return a.vertices == b.vertices && a.first == b.first && a.last == b.last && a.position == b.position &&
         a.euler == b.euler && a.material == b.material && a.color == b.color && a.texture == b.texture;
}
void PrintTo(const Part& p, std::ostream* os) {
  *os << p.vertices << " vertices, material " << p.material << " " << p.texture;
}

// The solid body under `root`, by path: the renderers that cast a shadow (the team ring,
// the shield and the aim line are marks of the duel, not of the tank).
std::map<std::string, Part> Body(const GameObject& root) {
  std::map<std::string, Part> out;
  for (MeshRenderer* r : Engine::Get().scene()->All<MeshRenderer>()) {
    if (!r->castShadow || !r->mesh || !r->material) continue;
    std::string path;
    const GameObject* o = &r->gameObject();
    for (; o && o != &root; o = o->parent().get()) path = "/" + o->name + path;
    if (o != &root) continue;
    const GameObject& g = r->gameObject();
    const auto& v = r->mesh->vertices;
    out[path] = {v.size(), v.empty() ? glm::vec3(0) : v.front().position, v.empty() ? glm::vec3(0) : v.back().position,
                 g.localPosition(), g.localEuler(), r->material->name, r->material->color, r->material->texture};
  }
  return out;
}

TEST(SkinPictures, ShowTheDuelsTankInTheSkinsMaterials) {
  log::SetTerminal(false);
  InstallHeadlessServices();
  Rng().Seed(1);
  RegisterScenes();
  const std::vector<Skin> skins = LoadSkins();
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  for (const char* id : kSkins) {
    SCOPED_TRACE(id);
    SetPrefs(MakeMemoryStore());
    Prefs().SetInt("playerLevel", 1);
    Prefs().SetInt("gamesPlayed", 3);
    Prefs().SetInt("freeSkin", 9);
    Prefs().SetInt(id, 1);
    Prefs().SetString(ProfileKeys::PP_CURRENT_SKIN, id);
    e.LoadScene("game");
    e.Frame();
    GameObject* you = Engine::Get().scene()->Find("tankYou");
    ASSERT_NE(you, nullptr);
    const auto duel = Body(*you);
    e.UnloadScene();

    skintool::PictureScene shot;
    e.RegisterScene("pictures", [&shot](Scene& s) { skintool::BuildPictureScene(s, shot); });
    e.LoadScene("pictures");
    Dress(shot.tank, Find(skins, id));
    GameObject* tank = Engine::Get().scene()->Find("tank");
    ASSERT_NE(tank, nullptr);
    const auto picture = Body(*tank);
    e.UnloadScene();

    EXPECT_GE(duel.size(), 4u) << "the duel's tank has a hull, a skirt, a turret and a barrel at least";
    EXPECT_EQ(picture, duel);
    EXPECT_EQ(duel.at("/baseCylindre").material, std::string(id) + "_bottom") << "the duel wears the skin";
    EXPECT_EQ(duel.at("/torreta").material, std::string(id) + "_top");
  }
}

// The committed picture against a fresh render: only the noise of rounding and of a
// stepped edge may differ; another shape, colour or framing may not.
TEST(SkinPictures, TheCommittedPicturesAreWhatTheRendererDrawsNow) {
  log::SetTerminal(false);
  const std::vector<Skin> skins = LoadSkins();
  Desktop desktop;
  std::string error;
  ASSERT_TRUE(skintool::OpenPictureWindow(desktop, false, error)) << error;
  skintool::PictureScene shot;
  Engine& e = Engine::Get();
  e.RegisterScene("pictures", [&shot](Scene& s) { skintool::BuildPictureScene(s, shot); });
  e.LoadScene("pictures");
  for (const char* id : kSkins) {
    SCOPED_TRACE(id);
    const Skin& skin = Find(skins, id);
    const test::Png committed = test::ReadPng(AssetsDir() + "/sprites/" + skin.image + ".png", 4);
    ASSERT_GT(committed.width, 0) << "cannot read the picture of " << id;
    ASSERT_EQ(committed.width, committed.height);
    const skintool::Rgba fresh = skintool::Picture(skintool::Render(desktop, shot, skin), committed.width);
    ASSERT_EQ(fresh.pixels.size(), committed.rgb.size());
    double sum = 0;
    size_t far = 0;
    const size_t pixels = fresh.pixels.size() / 4;
    for (size_t p = 0; p < pixels; ++p) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(fresh.pixels[p * 4 + c] - committed.rgb[p * 4 + c]);
        sum += d;
        worst = std::max(worst, d);
      }
      far += worst > 48;
    }
    const double mean = sum / static_cast<double>(fresh.pixels.size());
    const double farShare = static_cast<double>(far) / static_cast<double>(pixels);
    std::printf("%s: mean difference %.3f of 255, %.3f%% of pixels off by more than 48\n", id, mean, farShare * 100);
    EXPECT_LT(mean, 3.0) << "run the skin_pictures target";
    EXPECT_LT(farShare, 0.02) << "run the skin_pictures target";
  }
  e.UnloadScene();
  desktop.Close();
}

}  // namespace
}  // namespace vt
