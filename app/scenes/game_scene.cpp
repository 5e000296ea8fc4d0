#include "app/scenes/scenes.h"
#include "app/scenes/ui_kit.h"
#include "platform/engine/render_components.h"
#include "platform/render/meshes.h"

namespace vt {

// For now the game scene is a lit arena floor and a label; the duel and the menus move in here.
void BuildGameScene(Scene& scene) {
  GameObject& cam = scene.Create("mainCamera");
  cam.Add<Camera>();
  cam.localPosition = {0, 17, -12};
  cam.SetLocalEuler({55, 0, 0});

  GameObject& sun = scene.Create("sun");
  sun.Add<Light>();
  sun.SetLocalEuler({50, 30, 0});

  GameObject& floor = scene.Create("floor");
  auto& mr = floor.Add<MeshRenderer>();
  mr.mesh = meshes::Plane(14, 20, {4, 6});
  mr.material = MakeMaterial("floorGrass", Color::FromBytes(124, 179, 66));
  mr.castShadow = false;

  const Color wall = Color::FromBytes(141, 110, 99);
  auto addWall = [&](const char* name, glm::vec3 pos, glm::vec3 size) {
    GameObject& w = scene.Create(name);
    w.localPosition = pos;
    w.tag = "wall";
    auto& r = w.Add<MeshRenderer>();
    r.mesh = meshes::BevelBox(size, 0.15f);
    r.material = MakeMaterial("wall", wall);
  };
  addWall("wallNorth", {0, 0.5f, 10.5f}, {15, 1, 1});
  addWall("wallSouth", {0, 0.5f, -10.5f}, {15, 1, 1});
  addWall("wallEast", {7.5f, 0.5f, 0}, {1, 1, 22});
  addWall("wallWest", {-7.5f, 0.5f, 0}, {1, 1, 22});

  GameObject& canvas = scene.Create("canvas");
  canvas.Add<Canvas>();
  GameObject& card = ui::Panel(scene, canvas, "card", {0, 700}, {900, 220}, Color{0, 0, 0, 0.35f});
  ui::Label(scene, card, "label", "VORTANK", {0, 30}, 110, Font::Title);
  ui::Label(scene, card, "hint", "the arena is ready", {0, -60}, 48, Font::Numbers, Color::FromBytes(255, 241, 118));
}

}  // namespace vt
