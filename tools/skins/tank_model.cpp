/*
 * Assembles the tank from simple meshes as a tree of game objects. Tracks and hull hang from the
 * root; turret, dome and barrel hang from a head above the hull. Hull, turret and dome start with
 * a null material, which the caller must fill in.
 */
#include "tools/skins/tank_model.h"

#include "platform/engine/scene.h"
#include "platform/render/meshes.h"

namespace vt::skintool {
namespace {

MeshRenderer& Part(Scene& s, GameObject& parent, const char* name, MeshRef mesh, MaterialRef mat, glm::vec3 pos) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition(pos);
  auto& r = o.Add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = std::move(mat);
  return r;
}

}  // namespace

TankParts BuildTank(Scene& s, GameObject& root) {
  auto metal = MakeMaterial("metal", Color::FromBytes(55, 60, 66));
  auto tread = MakeMaterial("tread", Color::FromBytes(38, 40, 44));
  TankParts parts;
  for (float x : {-0.78f, 0.78f}) Part(s, root, "track", meshes::BevelBox({0.38f, 0.46f, 1.95f}, 0.12f), tread, {x, 0.24f, 0});
  parts.hull = &Part(s, root, "hull", meshes::BevelBox({1.3f, 0.48f, 1.75f}, 0.14f), nullptr, {0, 0.42f, 0});
  GameObject& head = s.Create("head", &root);
  head.SetLocalPosition({0, 0.82f, -0.05f});
  parts.turret = &Part(s, head, "turret", meshes::Frustum(0.56f, 0.44f, 0.36f, 12), nullptr, {0, 0, 0});
  // Copies the turret's material as it is now, still null; assigning the turret's later does not
  // reach the dome.
  MeshRenderer& dome = Part(s, head, "dome", meshes::Sphere(0.42f, 6, 12), parts.turret->material, {0, 0.14f, 0});
  dome.gameObject().SetLocalScale({1, 0.5f, 1});
  GameObject& barrel = s.Create("barrel", &head);
  barrel.SetLocalPosition({0, 0.05f, 0.75f});
  // The quarter turn lays the barrel's local y along z, so the muzzle's y offset of 0.5 moves it
  // along the barrel.
  barrel.SetLocalEuler({90, 0, 0});
  auto& b = barrel.Add<MeshRenderer>();
  b.mesh = meshes::Cylinder(0.09f, 1.05f, 10);
  b.material = metal;
  Part(s, barrel, "muzzle", meshes::Cylinder(0.13f, 0.16f, 10), metal, {0, 0.5f, 0});
  return parts;
}

}  // namespace vt::skintool
