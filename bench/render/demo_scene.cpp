/*
 * Builds a fixed, duel-shaped scene in code, with no game logic behind it. BuildDuelLikeScene is
 * the entry point, handed to the engine as a scene builder; it sets up the camera and light, then
 * the solid props, the particles and the canvas. The helpers create an object, fill in its
 * component and return a reference where the caller may want to adjust the result. Objects given a
 * parent are placed relative to it, so parents are created first.
 */
#include "bench/render/demo_scene.h"

#include "platform/engine/render_components.h"
#include "platform/engine/ui.h"
#include "platform/render/meshes.h"

namespace vt::bench {

namespace {

// The mesh and material come in by value and are moved into the renderer, so a caller that passes
// a named material keeps its own reference and can give the same one to several objects.
GameObject& Mesh(Scene& s, const char* name, MeshRef mesh, MaterialRef mat, glm::vec3 pos, glm::vec3 euler = {0, 0, 0},
                 GameObject* parent = nullptr) {
  GameObject& o = s.Create(name, parent);
  o.SetLocalPosition(pos);
  o.SetLocalEuler(euler);
  auto& mr = o.Add<MeshRenderer>();
  mr.mesh = std::move(mesh);
  mr.material = std::move(mat);
  return o;
}

// The parts are placed relative to the root, so pos and yaw move and turn the whole tank. The
// critical flag affects just the barrel, which gets a hot colour and a glow.
void Tank(Scene& s, const char* name, glm::vec3 pos, float yaw, Color hull, Color turret, bool critical) {
  GameObject& root = s.Create(name);
  root.SetLocalPosition(pos);
  root.SetLocalEuler({0, yaw, 0});
  Mesh(s, "Hull", meshes::BevelBox({1.6f, 0.6f, 2.0f}, 0.15f), MakeMaterial("hull", hull), {0, 0.4f, 0}, {}, &root);
  Mesh(s, "Tracks", meshes::BevelBox({1.9f, 0.35f, 2.2f}, 0.1f), MakeMaterial("tracks", Color::FromBytes(60, 60, 70)),
       {0, 0.2f, 0}, {}, &root);
  Mesh(s, "Turret", meshes::Sphere(0.55f, 5, 10, true), MakeMaterial("turret", turret), {0, 0.75f, 0}, {}, &root);
  auto barrelMat = MakeMaterial("barrel", critical ? Color::FromBytes(255, 80, 40) : Color::FromBytes(80, 80, 90));
  if (critical) barrelMat->emission = Color{0.6f, 0.15f, 0.0f, 1};
  // The 90 degree turn about x lays the upright cylinder along the tank's z axis, which makes +z
  // the front.
  Mesh(s, "Barrel", meshes::Cylinder(0.12f, 1.3f, 10), barrelMat, {0, 0.8f, 0.9f}, {90, 0, 0}, &root);
}

Text& Label(Scene& s, GameObject& canvas, const char* name, std::string text, glm::vec2 pos, float size, Font font) {
  GameObject& o = s.Create(name, &canvas);
  o.SetLocalPosition({pos, 0});
  auto& t = o.Add<Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.font = font;
  // The box is 1000 wide whatever the text, and its height follows the font: size 110 gives 176.
  t.size = {1000, size * 1.6f};
  return t;
}

}  // namespace

void BuildDuelLikeScene(Scene& s) {
  GameObject& cam = s.Create("Main Camera");
  // From height 15.5, looking 55 degrees down, the line of sight meets the floor 15.5 / tan(55°),
  // about 10.9, further along z. That is near z = 0.35, almost midway between the tanks.
  cam.SetLocalPosition({0, 15.5f, -10.5f});
  cam.SetLocalEuler({55, 0, 0});
  cam.Add<Camera>().fieldOfView = 50;

  GameObject& sun = s.Create("Sun");
  sun.SetLocalEuler({50, -35, 0});
  sun.Add<Light>();

  Mesh(s, "Floor", meshes::Plane(12, 16), MakeMaterial("grass", Color::FromBytes(120, 200, 90)), {0, 0, 0})
      .Get<MeshRenderer>()->castShadow = false;
  // The four walls share this one material, so a change to it shows on all of them. The north and
  // south walls are 12.6 long to close the corners: they reach x = 6.3, the outer face of a 0.6
  // thick wall centred at 6.
  auto wall = MakeMaterial("wall", Color::FromBytes(235, 200, 140));
  Mesh(s, "WallN", meshes::BevelBox({12.6f, 0.8f, 0.6f}, 0.12f), wall, {0, 0.4f, 8});
  Mesh(s, "WallS", meshes::BevelBox({12.6f, 0.8f, 0.6f}, 0.12f), wall, {0, 0.4f, -8});
  Mesh(s, "WallW", meshes::BevelBox({0.6f, 0.8f, 16}, 0.12f), wall, {-6, 0.4f, 0});
  Mesh(s, "WallE", meshes::BevelBox({0.6f, 0.8f, 16}, 0.12f), wall, {6, 0.4f, 0});

  Tank(s, "Player", {0, 0, -4.5f}, 0, Color::FromBytes(70, 150, 255), Color::FromBytes(40, 110, 220), false);
  // The yaw of 180 turns this tank to face the player across the field.
  Tank(s, "Enemy", {0, 0, 4.5f}, 180, Color::FromBytes(255, 90, 80), Color::FromBytes(210, 60, 60), true);

  auto rock = MakeMaterial("rock", Color::FromBytes(150, 150, 165));
  Mesh(s, "Rock1", meshes::Sphere(0.7f, 4, 7, true), rock, {-3.8f, 0.3f, 1.5f}, {10, 30, 0});
  Mesh(s, "Rock2", meshes::Sphere(0.5f, 4, 6, true), rock, {4.0f, 0.2f, -1.2f}, {0, 70, 15});
  auto crate = MakeMaterial("crate", Color::FromBytes(200, 140, 70));
  // The crates' y is half their height, 0.5 for 1 and 0.4 for 0.8, so they stand on the floor.
  Mesh(s, "Crate1", meshes::BevelBox({1, 1, 1}, 0.08f), crate, {3.5f, 0.5f, 2.5f}, {0, 20, 0});
  Mesh(s, "Crate2", meshes::BevelBox({0.8f, 0.8f, 0.8f}, 0.08f), crate, {-3.0f, 0.4f, -2.0f}, {0, -15, 0});
  auto leaves = MakeMaterial("leaves", Color::FromBytes(60, 160, 80));
  auto trunk = MakeMaterial("trunk", Color::FromBytes(130, 90, 60));
  for (float x : {-4.8f, 4.8f}) {
    Mesh(s, "Trunk", meshes::Cylinder(0.15f, 0.8f, 6), trunk, {x, 0.4f, 6.5f});
    Mesh(s, "Tree", meshes::Cone(0.8f, 1.8f, 7), leaves, {x, 1.6f, 6.5f});
  }

  GameObject& fx = s.Create("Sparks");
  fx.SetLocalPosition({0, 1, 0.5f});
  auto& ps = fx.Add<ParticleSystem>();
  // The particles start by themselves and live long enough to be in the picture: the demo captures
  // after 20 steps of 1/60 second, well within the 5 second lifetime.
  ps.settings.burst = 40;
  ps.settings.playOnStart = true;
  ps.settings.lifetime = 5;
  ps.settings.speed = 0.8f;

  GameObject& canvas = s.Create("Canvas");
  canvas.Add<Canvas>();
  Label(s, canvas, "Timer", "0:42", {0, 820}, 110, Font::Numbers);
  Label(s, canvas, "Title", "Vortank Duel", {0, 690}, 80, Font::Title).color = Color::FromBytes(255, 220, 80);
  Label(s, canvas, "Coins", "1 250", {-330, 880}, 56, Font::Numbers).align = Align::Left;

  GameObject& barFrame = s.Create("LifeFrame", &canvas);
  barFrame.SetLocalPosition({0, 560, 0});
  auto& frame = barFrame.Add<Image>();
  frame.sprite = "ui/rounded";
  frame.size = {620, 64};
  frame.color = Color::FromBytes(40, 40, 55);
  GameObject& bar = s.Create("Life", &barFrame);
  auto& life = bar.Add<Image>();
  life.sprite = "ui/rounded";
  // The bar is a child of its frame and moves with it. At 600 by 46 inside 620 by 64 it leaves a
  // border of 10 at the sides and 9 above and below.
  life.size = {600, 46};
  life.color = Color::FromBytes(90, 220, 90);
  life.filled = true;
  life.SetFill(0.7f);

  GameObject& button = s.Create("FightButton", &canvas);
  button.SetLocalPosition({0, -700, 0});
  auto& face = button.Add<Image>();
  face.sprite = "ui/rounded";
  face.size = {520, 170};
  face.color = Color::FromBytes(255, 190, 40);
  // Copies the image's size so that the button matches its picture; face.size has to be set before
  // this line.
  button.Add<Button>().size = face.size;
  Label(s, button, "Label", "FIGHT!", {0, 8}, 84, Font::Title);

  GameObject& slider = s.Create("Volume", &canvas);
  slider.SetLocalPosition({0, -880, 0});
  auto& sl = slider.Add<Slider>();
  sl.trackColor = Color::FromBytes(255, 255, 255, 200);
  sl.handleColor = Color::FromBytes(80, 170, 255);
  sl.SetValue(0.65f);
}

}  // namespace vt::bench
