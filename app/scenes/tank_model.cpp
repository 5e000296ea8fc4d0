/*
 * Assembles the tank from primitive meshes as a small object tree and returns plain pointers into
 * it, through which a skin's materials can be swapped later.
 */
#include "app/scenes/tank_model.h"

#include "duel/DuelTuning.h"
#include "menus/Skin.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/render/meshes.h"

namespace vt {
namespace {

MeshRenderer& Part(Scene& s, GameObject& parent, const char* name, glm::vec3 pos, MeshRef mesh, MaterialRef mat) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition(pos);
  auto& r = o.Add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = std::move(mat);
  r.castShadow = true;
  return r;
}

}  // namespace

// The pointers in the result own nothing, so they serve only while the tank's objects exist.
TankModel BuildTankModel(Scene& s, GameObject& tank, const DuelTuning& t, MaterialRef hullMat, MaterialRef topMat) {
  const auto trackMat = MakeMaterial("track", Color::FromBytes(55, 71, 79));
  TankModel m;
  m.hull = &Part(s, tank, "baseCylindre", {0, 0.38f, 0}, meshes::Frustum(0.85f, 0.7f, 0.5f, 10), std::move(hullMat));
  m.base = &m.hull->gameObject();
  Part(s, *m.base, "skirt", {0, -0.2f, 0}, meshes::Frustum(0.72f, 0.86f, 0.18f, 10), trackMat);

  m.top = &Part(s, tank, "torreta", {0, 0.86f, 0}, meshes::Sphere(0.52f, 4, 10), std::move(topMat));
  m.turret = &m.top->gameObject();
  Part(s, *m.turret, "hatch", {0, 0.45f, -0.1f}, meshes::Cylinder(0.18f, 0.1f, 8), trackMat);
  // Child of the turret, so it turns and flies off with it; its height under the tank is 0.86 +
  // 0.05 = 0.91.
  m.barrel = &Part(s, *m.turret, "canyon", {0, 0.05f, 0.8f}, meshes::Cylinder(0.13f, 1.1f, 8),
                   MakeMaterial("canyonBase", t.barrelColor));
  m.barrel->gameObject().SetLocalEuler({90, 0, 0});
  return m;
}

// Swaps only hull and top; skirt, hatch and barrel keep their build colours, and a null renderer
// is skipped.
void Dress(const TankModel& model, const Skin& skin) {
  if (model.hull) model.hull->material = skin.mat_Bottom;
  if (model.top) model.top->material = skin.mat_Top;
}

}  // namespace vt
