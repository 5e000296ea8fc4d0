// Three arenas that play alike and look apart: the same floor rectangle and walls (from
// the duel tuning), with their own floor, wall material, props, scrolling strip and sky.
#include "app/scenes/arenas.h"

#include <functional>
#include <string>
#include <vector>

#include "duel/CloudManager.h"
#include "duel/DuelTuning.h"
#include "duel/Exclamacion.h"
#include "duel/FollowPlayer.h"
#include "duel/MapManager.h"
#include "duel/SuperFollow.h"
#include "duel/TextureMover.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui_kit.h"
#include "platform/physics/physics.h"
#include "platform/render/meshes.h"

namespace vt {
namespace {

// Colours are written as bytes, 0 to 255, and are opaque unless an alpha is given, as for the ice
// crystals and the player's ring.
Color Rgb(int r, int g, int b, int a = 255) { return Color::FromBytes(r, g, b, a); }

// The position is local to the parent, so the pieces of a tree, cactus or snowman are measured
// from that prop's own foot.
GameObject& Part(Scene& s, GameObject& parent, const std::string& name, glm::vec3 pos) {
  GameObject& o = s.Create(name, &parent);
  o.SetLocalPosition(pos);
  return o;
}

// Mesh and material are taken by value and moved in, so a caller can hand one named material to
// many parts and still use it afterwards.
MeshRenderer& Draw(GameObject& o, MeshRef mesh, MaterialRef mat, bool shadow = true) {
  auto& r = o.Add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = std::move(mat);
  r.castShadow = shadow;
  return r;
}

MaterialRef Textured(const std::string& name, const std::string& texture, Color tint = {1, 1, 1, 1}) {
  auto m = MakeMaterial(name, tint);
  m->texture = texture;
  return m;
}

// The pairs are written low then high. These defaults are the meadow's band, since its theme
// leaves clouds empty; the other two themes set every field.
struct CloudBand {
  int start = 6;
  glm::vec2 every{2.5f, 5};   // seconds between new clouds
  glm::vec2 travel{26, 40};   // seconds to cross
  glm::vec2 scaleX{3.2f, 5}, scaleY{1.6f, 2.4f};
};

// Holds only what differs between arenas; the sizes come from DuelTuning, so a theme cannot change
// how the duel plays. Themes() fills it with designated initializers, which C++ accepts only in
// declaration order, so moving a field here means moving it there too. The name also prefixes the
// arena's material names.
struct Theme {
  std::string name;
  std::string floorTexture;
  Color floorTint;
  Color outside;             // the land around the walls
  std::string wallTexture;
  Color wallTint, capColor;
  std::string stripTexture;  // scrolled along x beyond the far wall
  float stripSpeed;
  Color stripTint;
  bool stripIsBelt;          // a conveyor gets rails and a darker bed
  CloudBand clouds;
  std::function<void(Scene&, GameObject&, float w, float d)> props;
};

// The outer edge of the walls, for placing things just outside them.
struct Bounds {
  float halfW, halfD;
};

// Each point is the foot of a tree, and all trees of one call share their materials. The trunk is
// 0.9 high and sits at 0.45, so it stands on the ground. The pine's cones, measured from their
// middles, overlap so that no gap shows: 0.6 to 1.9, 1.45 to 2.55 and 2.25 to 2.65.
void Trees(Scene& s, GameObject& arena, const std::vector<glm::vec3>& at, Color leaf, Color trunk, bool pine) {
  auto leafMat = MakeMaterial(arena.name + "Leaf", leaf);
  auto trunkMat = MakeMaterial(arena.name + "Trunk", trunk);
  auto tipMat = MakeMaterial(arena.name + "Snowcap", Rgb(250, 250, 255));
  for (const glm::vec3& p : at) {
    GameObject& tree = Part(s, arena, "tree", p);
    Draw(Part(s, tree, "trunk", {0, 0.45f, 0}), meshes::Cylinder(0.16f, 0.9f, 6), trunkMat);
    if (pine) {
      Draw(Part(s, tree, "crownLow", {0, 1.25f, 0}), meshes::Cone(0.85f, 1.3f, 7), leafMat);
      Draw(Part(s, tree, "crownHigh", {0, 2.0f, 0}), meshes::Cone(0.6f, 1.1f, 7), leafMat);
      Draw(Part(s, tree, "snowTip", {0, 2.45f, 0}), meshes::Cone(0.28f, 0.4f, 7), tipMat);
    } else {
      Draw(Part(s, tree, "crown", {0, 1.45f, 0}), meshes::Sphere(0.85f, 4, 7), leafMat);
    }
  }
}

void Rocks(Scene& s, GameObject& arena, const std::vector<glm::vec4>& at, Color color) {
  auto mat = MakeMaterial(arena.name + "Rock", color);
  for (const glm::vec4& p : at) {
    GameObject& rock = Part(s, arena, "rock", {p.x, p.w * 0.45f, p.z});
    rock.SetLocalScale({p.w * 1.2f, p.w * 0.8f, p.w});
    rock.SetLocalEuler({0, p.y, 0});
    Draw(rock, meshes::Sphere(0.55f, 3, 5), mat);
  }
}

// Packed like the rocks: x, turn in degrees, z and edge length. The crate is raised by half its
// edge, so one of 0.9 has its centre at 0.45.
void Crates(Scene& s, GameObject& arena, const std::vector<glm::vec4>& at) {
  auto mat = Textured(arena.name + "Crate", "arena_crate");
  for (const glm::vec4& p : at) {
    GameObject& crate = Part(s, arena, "crate", {p.x, p.w / 2, p.z});
    crate.SetLocalEuler({0, p.y, 0});
    Draw(crate, meshes::BevelBox(glm::vec3(p.w), 0.05f), mat);
  }
}

void MeadowProps(Scene& s, GameObject& a, float w, float d) {
  // Side props are placed from the floor's edge, not from the wall's outer face. The closest, a
  // flower at -x + 0.8, is 1.4 beyond the floor, so a wallThickness above that would swallow it.
  // Their z values are fixed; only the props given with d / 2 move when arenaDepth changes.
  const float x = w / 2 + 2.2f;
  Trees(s, a, {{-x, 0, 5}, {x + 0.3f, 0, 2}, {-x - 0.2f, 0, -4.5f}, {x, 0, -6}, {-3, 0, d / 2 + 4.4f}, {4, 0, d / 2 + 4.6f},
               {-x - 1.6f, 0, 0.5f}},
        Rgb(67, 160, 71), Rgb(121, 85, 72), false);
  Rocks(s, a, {{x - 0.3f, 20, 6.5f, 0.8f}, {-x + 0.4f, 70, 0.8f, 0.7f}, {x + 0.2f, 140, -2.5f, 0.9f}}, Rgb(176, 176, 170));
  // Flower dots in the grass outside.
  auto petal = MakeMaterial(a.name + "Flower", Rgb(255, 235, 59));
  auto petal2 = MakeMaterial(a.name + "Flower2", Rgb(244, 143, 177));
  const glm::vec3 flowers[] = {{-x + 0.6f, 0.08f, 3}, {x - 0.5f, 0.08f, -4}, {-x + 0.8f, 0.08f, -6.5f}, {x - 0.6f, 0.08f, 4.2f}};
  int i = 0;
  // The counter alternates the materials, starting with petal2: pink, yellow, pink, yellow.
  for (const auto& p : flowers) Draw(Part(s, a, "flower", p), meshes::Sphere(0.14f, 3, 5), i++ % 2 ? petal : petal2, false);
}

void CanyonProps(Scene& s, GameObject& a, float w, float d) {
  const float x = w / 2 + 2.4f;
  // Mesas: wide flat-topped buttes in layered sandstone.
  auto mesa = Textured(a.name + "Mesa", "arena_sandstone");
  // Here the vec4 means x, height, z and radius, unlike the rocks, where y is a turn. The last one
  // is 2.6 high, so it is centred at 1.3, and its radius narrows from 2.8 to 2.24.
  const glm::vec4 mesas[] = {{-x - 1.2f, 1.6f, 4, 2.0f}, {x + 1.3f, 2.2f, -1, 2.4f}, {-x - 1.0f, 1.2f, -5.5f, 1.6f},
                             {2.5f, 2.6f, d / 2 + 5, 2.8f}};
  for (const auto& m : mesas) {
    GameObject& o = Part(s, a, "mesa", {m.x, m.y / 2, m.z});
    Draw(o, meshes::Frustum(m.w, m.w * 0.8f, m.y, 9), mesa);
  }
  // Cacti: a trunk and two arms.
  auto cactus = MakeMaterial(a.name + "Cactus", Rgb(85, 139, 47));
  const glm::vec3 cacti[] = {{x - 0.4f, 0, 5.5f}, {-x + 0.5f, 0, 0.5f}, {x, 0, -5.5f}, {-2.5f, 0, d / 2 + 3.5f}};
  for (const auto& p : cacti) {
    GameObject& c = Part(s, a, "cactus", p);
    Draw(Part(s, c, "stem", {0, 0.8f, 0}), meshes::Cylinder(0.2f, 1.6f, 7), cactus);
    GameObject& left = Part(s, c, "armLeft", {-0.32f, 1.0f, 0});
    Draw(left, meshes::Cylinder(0.12f, 0.6f, 6), cactus);
    GameObject& right = Part(s, c, "armRight", {0.3f, 1.2f, 0});
    Draw(right, meshes::Cylinder(0.12f, 0.5f, 6), cactus);
  }
  Crates(s, a, {{x - 0.5f, 15, 2.5f, 0.9f}, {x - 0.3f, 40, 1.4f, 0.7f}, {-x + 0.6f, 5, -3.0f, 0.9f}});
  Rocks(s, a, {{-x + 0.3f, 30, 6.5f, 0.6f}, {x - 0.2f, 100, -3.2f, 0.5f}}, Rgb(191, 111, 67));
}

void SnowProps(Scene& s, GameObject& a, float w, float d) {
  const float x = w / 2 + 2.2f;
  Trees(s, a, {{-x, 0, 5.5f}, {x, 0, 3}, {-x - 0.3f, 0, -3.5f}, {x + 0.4f, 0, -6}, {-4, 0, d / 2 + 4.5f}, {3.5f, 0, d / 2 + 4.2f},
               {-x - 1.5f, 0, 1}},
        Rgb(46, 125, 90), Rgb(93, 64, 55), true);
  // Ice crystals: clear blue spikes.
  auto ice = MakeMaterial(a.name + "Crystal", Rgb(129, 212, 250, 200));
  ice->transparent = true;
  ice->rim = 0.4f;
  // Packed as x, tilt in degrees, z and height. The tilt is used in full about x and by half about
  // z: the first spike leans 10 and 5 degrees, with its centre at 0.7.
  const glm::vec4 spikes[] = {{x - 0.4f, 10, 6.2f, 1.4f}, {x - 0.1f, -15, 5.6f, 0.9f}, {-x + 0.5f, 25, -6.2f, 1.2f},
                              {-x + 0.2f, -10, -5.6f, 0.8f}};
  for (const auto& p : spikes) {
    GameObject& o = Part(s, a, "iceCrystal", {p.x, p.w / 2, p.z});
    o.SetLocalEuler({p.y, 0, p.y * 0.5f});
    Draw(o, meshes::Cone(0.3f, p.w, 5), ice, false);
  }
  // A snowman keeps watch.
  auto snow = MakeMaterial(a.name + "SnowBall", Rgb(250, 250, 255));
  auto carrot = MakeMaterial(a.name + "Carrot", Rgb(255, 138, 50));
  GameObject& man = Part(s, a, "snowman", {-x + 0.4f, 0, 2.5f});
  Draw(Part(s, man, "base", {0, 0.45f, 0}), meshes::Sphere(0.5f, 5, 8), snow);
  Draw(Part(s, man, "head", {0, 1.1f, 0}), meshes::Sphere(0.32f, 5, 8), snow);
  GameObject& nose = Part(s, man, "nose", {0.3f, 1.1f, 0});
  // A cone points up; this quarter turn lays it along +x. The snowman stands on the -x side, so
  // the carrot points at the arena.
  nose.SetLocalEuler({0, 0, -90});
  Draw(nose, meshes::Cone(0.07f, 0.3f, 6), carrot);
  Rocks(s, a, {{x + 0.2f, 60, -1.5f, 0.7f}}, Rgb(120, 144, 156));
}

// A name with a function that makes one cloud, so the CloudManager can create more during the
// match. The lambda captures nothing and can safely outlive the building of the scene.
Template CloudTemplate() {
  return {"cloud", [](Scene& s) -> GameObject& {
            GameObject& o = s.Create("cloud");
            auto& sprite = o.Add<SpriteRenderer>();
            sprite.sprite = "cloud";
            sprite.size = {2, 1};
            return o;
          }};
}

void BuildCloudBand(Scene& s, GameObject& arena, const CloudBand& band, float d) {
  // Low over the land beyond the far wall: the camera looks down steeply, so higher
  // clouds would sit above the top of the picture.
  GameObject& o = Part(s, arena, "clouds", {0, 3.0f, d / 2 + 1.8f});
  auto& cm = o.Add<CloudManager>();
  cm.cloudPrefab = CloudTemplate();
  cm.distance = 10;
  cm.maxDistanceZ = 3.5f;
  // A theme that asks for more clouds than the manager's limit starts with the limit instead.
  cm.cantityStart = std::min(band.start, CloudManager::kMaxClouds);
  cm.secondsColdow = band.every;
  cm.velocity = band.travel;
  cm.scaleX = band.scaleX;
  cm.scaleY = band.scaleY;
}

void BuildStrip(Scene& s, GameObject& arena, const Theme& t, float d, float th) {
  // With a depth of 14 and walls 0.5 thick, z is 7 + 0.5 + 2.2 = 9.7 and the strip runs from 8.4
  // to 11, which leaves 0.9 of land behind the wall's outer face at 7.5.
  const float z = d / 2 + th + 2.2f, depth = 2.6f, width = 44;
  GameObject& strip = Part(s, arena, "scrollStrip", {0, 0.02f, z});
  auto mat = Textured(arena.name + "Strip", t.stripTexture, t.stripTint);
  // One tile for every 4 units: the 44 wide strip repeats its texture 11 times along x and once
  // across.
  mat->textureScale = {width / 4, 1};
  Draw(strip, meshes::Plane(width, depth), mat, false);
  auto& mover = strip.Add<TextureMover>();
  mover.velocity = t.stripSpeed;
  // The mover holds the very material the strip is drawn with, so what it changes there shows on
  // the mesh. Each arena makes its own, which keeps their speeds apart.
  mover.material = mat;
  if (t.stripIsBelt) {
    auto rail = MakeMaterial(arena.name + "Rail", Rgb(120, 144, 156));
    for (float side : {-1.0f, 1.0f}) {
      // Half the strip's depth plus half the rail's 0.2 puts the rail's inner face exactly on the
      // belt's edge. The banks below use 0.15 for their 0.3 in the same way.
      GameObject& r = Part(s, arena, "rail", {0, 0.12f, z + side * (depth / 2 + 0.1f)});
      Draw(r, meshes::Box({width, 0.24f, 0.2f}), rail);
    }
  } else {
    // A bank on each side, so the water reads as a stream set into the land.
    auto bank = MakeMaterial(arena.name + "Bank", Color{t.outside.r * 0.8f, t.outside.g * 0.8f, t.outside.b * 0.8f, 1});
    for (float side : {-1.0f, 1.0f}) {
      GameObject& b = Part(s, arena, "bank", {0, 0.05f, z + side * (depth / 2 + 0.15f)});
      Draw(b, meshes::Box({width, 0.1f, 0.3f}), bank, false);
    }
  }
}

GameObject& BuildArena(Scene& s, GameObject& maps, const Theme& t, const DuelTuning& dt) {
  const float w = dt.arenaWidth, d = dt.arenaDepth, th = dt.wallThickness, h = dt.wallHeight;
  GameObject& arena = Part(s, maps, t.name, {0, 0, 0});

  // The slab is 0.1 thick and centred at -0.06, so its top lies at -0.01, just under the floor
  // plane. At the same height the two surfaces would flicker through each other.
  GameObject& ground = Part(s, arena, "ground", {0, -0.06f, 0});
  Draw(ground, meshes::Box({w + 40, 0.1f, d + 44}), MakeMaterial(t.name + "Outside", t.outside), false);

  GameObject& floor = Part(s, arena, "floor", {0, 0, 0});
  auto floorMat = Textured(t.name + "Floor", t.floorTexture, t.floorTint);
  Draw(floor, meshes::Plane(w, d, {w / 5, d / 5}), floorMat, false);
  auto& fc = floor.Add<Collider>();
  // The collider reaches under the walls, and its top is at 0, level with the drawn plane: 0.2
  // thick, centred at -0.1.
  fc.size = {w + 2 * th, 0.2f, d + 2 * th};
  fc.center = {0, -0.1f, 0};

  auto wallMat = Textured(t.name + "Wall", t.wallTexture, t.wallTint);
  auto capMat = MakeMaterial(t.name + "WallCap", t.capColor);
  // Positions are the wall's centre, and the cap is placed from there, so size.y / 2 is the wall's
  // top. The cap overhangs by 0.05 on each side and is only drawn; the collider keeps the plain
  // size.
  auto wall = [&](const char* name, glm::vec3 pos, glm::vec3 size) {
    GameObject& o = Part(s, arena, name, pos);
    o.tag = "wall";
    Draw(o, meshes::BevelBox(size, 0.1f), wallMat);
    Draw(Part(s, o, "cap", {0, size.y / 2, 0}), meshes::BevelBox({size.x + 0.1f, 0.14f, size.z + 0.1f}, 0.05f), capMat);
    o.Add<Collider>().size = size;
  };
  // The north and south walls are longer by a thickness at each end and fill the corners; east and
  // west fit between them without overlap. All inner faces lie on the floor's edge: with a width
  // of 10 and walls 0.5 thick, this one is 11 long and the east wall is centred at x = 5.25.
  wall("wallNorth", {0, h / 2, d / 2 + th / 2}, {w + 2 * th, h, th});
  wall("wallSouth", {0, h / 2, -d / 2 - th / 2}, {w + 2 * th, h, th});
  wall("wallEast", {w / 2 + th / 2, h / 2, 0}, {th, h, d});
  wall("wallWest", {-w / 2 - th / 2, h / 2, 0}, {th, h, d});

  // Every theme must set props, since calling an empty std::function throws.
  t.props(s, arena, w, d);
  BuildStrip(s, arena, t, d, th);
  BuildCloudBand(s, arena, t.clouds, d);
  return arena;
}

// The order here becomes the order of the arenas under "maps". A new entry needs no other change
// in this function's caller, which builds whatever the list holds.
std::vector<Theme> Themes() {
  std::vector<Theme> out;
  out.push_back({.name = "mapMeadow",
                 .floorTexture = "arena_meadow",
                 .floorTint = {1, 1, 1, 1},
                 .outside = Rgb(104, 159, 56),
                 .wallTexture = "arena_wood",
                 .wallTint = {1, 1, 1, 1},
                 .capColor = Rgb(109, 76, 65),
                 .stripTexture = "arena_water",
                 .stripSpeed = 0.08f,
                 .stripTint = {1, 1, 1, 1},
                 .stripIsBelt = false,
                 .clouds = {},
                 .props = MeadowProps});
  out.push_back({.name = "mapCanyon",
                 .floorTexture = "arena_desert",
                 .floorTint = {1, 1, 1, 1},
                 .outside = Rgb(214, 160, 92),
                 .wallTexture = "arena_sandstone",
                 .wallTint = {1, 1, 1, 1},
                 .capColor = Rgb(141, 72, 40),
                 .stripTexture = "arena_conveyor",
                 .stripSpeed = 0.25f,
                 .stripTint = {1, 1, 1, 1},
                 .stripIsBelt = true,
                 .clouds = {.start = 3, .every = {4, 7}, .travel = {30, 45}, .scaleX = {2.5f, 4}, .scaleY = {1.2f, 1.8f}},
                 .props = CanyonProps});
  out.push_back({.name = "mapSnow",
                 .floorTexture = "arena_snow",
                 .floorTint = {1, 1, 1, 1},
                 .outside = Rgb(236, 242, 248),
                 .wallTexture = "arena_ice",
                 .wallTint = {1, 1, 1, 1},
                 .capColor = Rgb(225, 245, 254),
                 .stripTexture = "arena_icewater",
                 .stripSpeed = 0.04f,
                 .stripTint = {1, 1, 1, 1},
                 .stripIsBelt = false,
                 .clouds = {.start = 9, .every = {1.5f, 3}, .travel = {22, 34}, .scaleX = {3.5f, 5.5f}, .scaleY = {1.8f, 2.6f}},
                 .props = SnowProps});
  return out;
}

}  // namespace

GameObject& BuildArenas(Scene& scene) {
  const DuelTuning tuning = LoadDuelTuning();
  GameObject& maps = scene.Create("maps");
  // All the arenas are built in full at the origin, one over another with their colliders, so the
  // duel depends on MapManager leaving just one of them active.
  for (const Theme& t : Themes()) BuildArena(scene, maps, t, tuning);
  GameObject& manager = scene.Create("mapManager");
  auto& mm = manager.Add<MapManager>();
  mm.maps = Handle<GameObject>(maps);
  return maps;
}

// The label is a child of the circle, so moving or hiding the returned mark takes the "!" along.
GameObject& BuildExclamationMark(Scene& scene, GameObject& parent, glm::vec2 pos) {
  GameObject& mark = ui::Panel(scene, parent, "exclamation", pos, {64, 64}, Rgb(239, 83, 80), "ui/circle");
  ui::Label(scene, mark, "exclamationText", "!", {0, 2}, 46, Font::Title);
  mark.Add<Exclamacion>();
  return mark;
}

GameObject& BuildFollowers(Scene& scene, GameObject& target) {
  const DuelTuning t = LoadDuelTuning();
  GameObject& root = scene.Create("followers");

  // A small camera drone over the far wall: body, lens and two rotors. Low enough to keep
  // clear of the match timer above it.
  GameObject& drone = Part(scene, root, "drone", {0, 2.6f, t.arenaDepth / 2 + 1.6f});
  // The body material is shared with both rotors, so a change to it recolours all three.
  auto body = MakeMaterial("droneBody", Rgb(69, 90, 100));
  auto lens = MakeMaterial("droneLens", Rgb(38, 198, 218));
  lens->emission = Rgb(0, 120, 140);
  Draw(drone, meshes::BevelBox({0.7f, 0.28f, 0.5f}, 0.08f), body);
  Draw(Part(scene, drone, "lens", {0, -0.02f, 0.3f}), meshes::Sphere(0.12f, 3, 6), lens);
  for (float side : {-1.0f, 1.0f})
    Draw(Part(scene, drone, "rotor", {side * 0.5f, 0.18f, 0}), meshes::Cylinder(0.25f, 0.04f, 10), body);
  auto& fp = drone.Add<FollowPlayer>();
  fp.target = Handle<GameObject>(target);
  fp.velocity = 0.8f;
  fp.velocityRotation = 2;

  // A ring on the floor that trails the tank, so the player finds theirs at a glance.
  // SuperFollow moves all three axes, so the ring hangs a little above its following node.
  GameObject& follower = Part(scene, root, "playerRing", target.position());
  GameObject& ring = Part(scene, follower, "ring", {0, 0.03f, 0});
  auto ringMat = MakeMaterial("playerRing", Rgb(255, 255, 255, 110));
  ringMat->transparent = true;
  ringMat->unlit = true;
  // The radius follows the tank's: a tankRadius of 1 gives 1.35, wide enough to show round the
  // tank's own team ring of 1.08.
  Draw(ring, meshes::Cylinder(t.tankRadius + 0.35f, 0.02f, 24), ringMat, false);
  auto& sf = follower.Add<SuperFollow>();
  sf.target = Handle<GameObject>(target);
  sf.speed = 6;
  return root;
}

}  // namespace vt
