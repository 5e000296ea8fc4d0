// The game scene: the duel arena with both tanks, the screen controller's displays and the
// panels of the match road. Values come from assets/tuning/duel.json.
//
// Creation order matters (steps of one kind run in creation order): the skin catalogue,
// the player's skin manager, the screen controller (first-run defaults), the arena, then
// the match controller, the tanks, the panels, and the sound service last.
#include <cmath>

#include "app/scenes/scenes.h"
#include "app/scenes/ui_kit.h"
#include "core/CanvasController.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "duel/Bala.h"
#include "duel/DanoTextFloating.h"
#include "duel/DuelTuning.h"
#include "duel/LifeBar.h"
#include "duel/Rotation.h"
#include "duel/Shield.h"
#include "duel/TankEnemy.h"
#include "duel/TankMovement.h"
#include "menus/PanelMatch.h"
#include "menus/PanelStart.h"
#include "menus/SkinManagerEnemy.h"
#include "menus/SkinManagerPlayer.h"
#include "menus/SkinsManager.h"
#include "platform/audio/audio.h"
#include "platform/engine/render_components.h"
#include "platform/physics/physics.h"
#include "platform/render/meshes.h"

namespace vt {
namespace {

MeshRenderer& Draw(GameObject& o, MeshRef mesh, MaterialRef material, bool shadow = true) {
  auto& r = o.Add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = std::move(material);
  r.castShadow = shadow;
  return r;
}

GameObject& Child(Scene& s, GameObject& parent, const char* name, glm::vec3 pos = glm::vec3(0)) {
  GameObject& o = s.Create(name, &parent);
  o.localPosition = pos;
  return o;
}

Color Scaled(Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// --- effects ---

ParticleSystem& Particles(GameObject& o, ParticleSystem::Settings s) {
  auto& ps = o.Add<ParticleSystem>();
  ps.settings = s;
  return ps;
}

ParticleSystem::Settings Burst(int n, float speed, float life, float size, Color from, Color to) {
  ParticleSystem::Settings s;
  s.burst = n;
  s.speed = speed;
  s.lifetime = life;
  s.size = size;
  s.endSize = size * 0.2f;
  s.startColor = from;
  s.endColor = to;
  s.playOnStart = true;
  return s;
}

// A one-off effect that removes itself.
Template EffectTemplate(const char* name, ParticleSystem::Settings settings, double life) {
  return {name, [name, settings, life](Scene& s) -> GameObject& {
            GameObject& o = s.Create(name);
            Particles(o, settings);
            s.Destroy(o, life);
            return o;
          }};
}

ParticleSystem::Settings Smoke(float rate, float size, Color c) {
  ParticleSystem::Settings s;
  s.burst = 0;
  s.rate = rate;
  s.loop = true;
  s.playOnStart = true;
  s.lifetime = 1.4f;
  s.speed = 0.8f;
  s.spread = 20;
  s.size = size * 0.5f;
  s.endSize = size;
  s.startColor = c;
  s.endColor = {c.r, c.g, c.b, 0};
  s.additive = false;
  s.gravity = -0.6f;  // drifts up
  return s;
}

// --- bullets and numbers ---

Template DamageNumberTemplate(const DuelTuning& t) {
  return {"damageNumber", [t](Scene& s) -> GameObject& {
            GameObject& root = s.Create("damageNumber");
            auto& d = root.Add<DañoTextFloating>();
            d.ColorNormal = t.damageNormal;
            d.ColorCritic = t.damageCritic;
            // The content moves in world units, so it is a plain node holding a canvas.
            GameObject& content = Child(s, root, "content");
            GameObject& canvasObj = Child(s, content, "numberCanvas");
            auto& canvas = canvasObj.Add<Canvas>();
            canvas.worldSpace = true;
            canvas.faceCamera = false;
            canvas.unitsPerPixel = 0.01f;
            canvas.sortOrder = 5;
            GameObject& label = ui::Label(s, canvasObj, "text", "0", {0, 0}, 110, Font::Numbers, t.damageNormal);
            d.text = Handle<Text>(label.Get<Text>());
            GameObject& icon = ui::Label(s, canvasObj, "criticIcon", "CRIT!", {0, 95}, 56, Font::Title, t.damageCritic);
            d.criticIcon = Handle<GameObject>(icon);
            return root;
          }};
}

Template BulletTemplate(const char* name, bool critic, const DuelTuning& t, Template sparkles, Template number,
                        Template impact) {
  return {name, [=](Scene& s) -> GameObject& {
            GameObject& root = s.Create(name);
            GameObject& bala = Child(s, root, "bala");
            bala.tag = "bullet";
            const Color core = critic ? t.barrelCriticColor : Color::FromBytes(255, 245, 200);
            auto mat = MakeMaterial(critic ? "bulletCritic" : "bullet", core);
            mat->emission = Scaled(core, critic ? 0.9f : 0.6f);
            Draw(bala, meshes::Sphere(critic ? t.bulletRadius * 1.35f : t.bulletRadius, 5, 8), mat, false);
            auto& col = bala.Add<Collider>();
            col.shape = Collider::Shape::Sphere;
            col.radius = t.bulletRadius;
            auto& rb = bala.Add<Rigidbody>();
            rb.isKinematic = true;
            rb.useGravity = false;
            auto& b = bala.Add<Bala>();
            b.velocity = critic ? t.bulletCriticVelocity : t.bulletVelocity;
            b.sparkles = sparkles;
            b.Daño = number;
            b.ps_BulletCollideBullet = impact;
            return root;
          }};
}

// --- arena ---

MeshRef CheckerFloor(float w, float d, int cols, int rows, Color a, Color b) {
  auto m = std::make_shared<Mesh>();
  m->name = "checkerFloor";
  const glm::vec3 n(0, 1, 0);
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j) {
      const Color c = (i + j) % 2 ? a : b;
      const glm::vec4 col(c.r, c.g, c.b, 1);
      const float x0 = -w / 2 + i * w / cols, x1 = x0 + w / cols;
      const float z0 = -d / 2 + j * d / rows, z1 = z0 + d / rows;
      const auto base = static_cast<uint32_t>(m->vertices.size());
      m->vertices.push_back({{x0, 0, z0}, n, {0, 0}, col});
      m->vertices.push_back({{x0, 0, z1}, n, {0, 1}, col});
      m->vertices.push_back({{x1, 0, z1}, n, {1, 1}, col});
      m->vertices.push_back({{x1, 0, z0}, n, {1, 0}, col});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + k);
    }
  return m;
}

void BuildArena(Scene& s, const DuelTuning& t) {
  GameObject& arena = s.Create("arena");
  const float w = t.arenaWidth, d = t.arenaDepth, th = t.wallThickness, h = t.wallHeight;

  GameObject& ground = Child(s, arena, "ground", {0, -0.05f, 0});
  Draw(ground, meshes::Box({w + 30, 0.1f, d + 40}), MakeMaterial("grassOutside", Scaled(t.floorColor, 0.8f)), false);

  // A checker of two greens reads as a mown pitch and shows the drift: one mesh with
  // vertex colours, so the floor is one renderer.
  GameObject& floor = Child(s, arena, "floor");
  Draw(floor, CheckerFloor(w, d, 5, 7, t.floorColor, t.floorAltColor), MakeMaterial("floor", {1, 1, 1, 1}), false);
  auto& fc = floor.Add<Collider>();
  fc.size = {w + 2 * th, 0.2f, d + 2 * th};
  fc.center = {0, -0.1f, 0};

  auto wallMat = MakeMaterial("wall", t.wallColor);
  auto capMat = MakeMaterial("wallCap", Scaled(t.wallColor, 1.25f));
  auto addWall = [&](const char* name, glm::vec3 pos, glm::vec3 size) {
    GameObject& wall = Child(s, arena, name, pos);
    wall.tag = "wall";
    Draw(wall, meshes::BevelBox(size, 0.12f), wallMat);
    GameObject& cap = Child(s, wall, "cap", {0, size.y / 2, 0});
    Draw(cap, meshes::BevelBox({size.x + 0.1f, 0.14f, size.z + 0.1f}, 0.05f), capMat);
    auto& c = wall.Add<Collider>();
    c.size = size;
  };
  addWall("wallNorth", {0, h / 2, d / 2 + th / 2}, {w + 2 * th, h, th});
  addWall("wallSouth", {0, h / 2, -d / 2 - th / 2}, {w + 2 * th, h, th});
  addWall("wallEast", {w / 2 + th / 2, h / 2, 0}, {th, h, d});
  addWall("wallWest", {-w / 2 - th / 2, h / 2, 0}, {th, h, d});

  // A few props outside the walls, so the arena sits in a place.
  auto rock = MakeMaterial("rock", Color::FromBytes(158, 158, 158));
  auto leaf = MakeMaterial("leaf", Color::FromBytes(56, 142, 60));
  auto trunk = MakeMaterial("trunk", Color::FromBytes(121, 85, 72));
  const glm::vec3 trees[] = {{-7.2f, 0, 5}, {7.4f, 0, 2}, {-7.0f, 0, -4.5f}, {4, 0, 9.8f}};
  for (const auto& p : trees) {
    GameObject& tree = Child(s, arena, "tree", p);
    Draw(Child(s, tree, "trunk", {0, 0.5f, 0}), meshes::Cylinder(0.18f, 1.0f, 6), trunk);
    Draw(Child(s, tree, "crown", {0, 1.5f, 0}), meshes::Cone(0.9f, 1.8f, 7), leaf);
  }
  const glm::vec3 rocks[] = {{6.6f, 0.2f, 6.5f}, {-6.4f, 0.2f, 0.5f}};
  for (const auto& p : rocks) Draw(Child(s, arena, "rock", p), meshes::Sphere(0.45f, 3, 5), rock);
}

// --- tanks ---

struct TankParts {
  GameObject* group;
  GameObject* root;
  Tank* tank;
  MeshRenderer* hull;
  MeshRenderer* top;
};

TankParts BuildTank(Scene& s, const DuelTuning& t, bool enemy, const Template& bullet, const Template& bulletCritic) {
  const char* tag = enemy ? "Enemy" : "You";
  const std::string sfx = tag;
  GameObject& group = s.Create(enemy ? "enemyGroup" : "playerGroup");
  GameObject& root = Child(s, group, enemy ? "tankEnemy" : "tankYou", enemy ? t.enemyStart : t.playerStart);
  root.tag = "Player";
  auto& col = root.Add<Collider>();
  col.shape = Collider::Shape::Cylinder;
  col.radius = t.tankRadius;
  col.height = 1.3f;
  col.center = {0, 0.75f, 0};
  auto& rb = root.Add<Rigidbody>();
  rb.isKinematic = true;
  rb.useGravity = false;
  auto& move = root.Add<TankMovement>();
  move.constantVelocity = t.tankSpeed;
  Tank& tank = enemy ? root.Add<TankEnemy>() : root.Add<Tank>();

  // The model is the tank object itself: the kick of every shot moves it together with its
  // collider, so the muzzle always stays clear of its own tank. The opponent starts facing
  // the player.
  GameObject& model = root;
  if (enemy) model.SetLocalEuler({0, 180, 0});
  auto& spin = model.Add<Rotation>();
  spin.rotation = {0, 175, 0};

  auto hullMat = MakeMaterial("hull" + sfx, enemy ? t.enemyHull : t.playerHull);
  auto topMat = MakeMaterial("top" + sfx, enemy ? t.enemyTop : t.playerTop);
  auto trackMat = MakeMaterial("track", Color::FromBytes(55, 71, 79));

  GameObject& base = Child(s, model, "baseCylindre", {0, 0.38f, 0});
  MeshRenderer& hull = Draw(base, meshes::Frustum(0.85f, 0.7f, 0.5f, 10), hullMat);
  Draw(Child(s, base, "skirt", {0, -0.2f, 0}), meshes::Frustum(0.72f, 0.86f, 0.18f, 10), trackMat);
  auto& baseCol = base.Add<Collider>();
  baseCol.shape = Collider::Shape::Cylinder;
  baseCol.radius = 0.8f;
  baseCol.height = 0.6f;
  baseCol.SetEnabled(false);

  GameObject& turret = Child(s, model, "torreta", {0, 0.86f, 0});
  MeshRenderer& top = Draw(turret, meshes::Sphere(0.52f, 4, 10), topMat);
  Draw(Child(s, turret, "hatch", {0, 0.45f, -0.1f}), meshes::Cylinder(0.18f, 0.1f, 8), trackMat);
  auto& tCol = turret.Add<Collider>();
  tCol.size = {0.9f, 0.55f, 0.9f};
  tCol.SetEnabled(false);
  auto& tBody = turret.Add<Rigidbody>();
  tBody.isKinematic = true;
  tBody.useGravity = false;
  tBody.mass = t.turretMass;

  GameObject& barrel = Child(s, turret, "canyon", {0, 0.05f, 0.8f});
  barrel.SetLocalEuler({90, 0, 0});
  auto barrelBase = MakeMaterial("canyonBase", t.barrelColor);
  auto barrelCritic = MakeMaterial("canyonCritic", t.barrelCriticColor);
  barrelCritic->emission = Scaled(t.barrelCriticColor, 0.7f);
  MeshRenderer& canyon = Draw(barrel, meshes::Cylinder(0.13f, 1.1f, 8), barrelBase);

  GameObject& muzzle = Child(s, turret, "shotPoint", {0, 0.05f, 1.55f});
  GameObject& smokeN = Child(s, turret, "smokeNormal", {0, 0.05f, 1.45f});
  smokeN.SetLocalEuler({90, 0, 0});
  auto& psN = Particles(smokeN, Burst(10, 2.5f, 0.35f, 0.28f, {1, 0.95f, 0.7f, 1}, {0.6f, 0.6f, 0.6f, 0}));
  psN.settings.playOnStart = false;
  psN.settings.spread = 25;
  GameObject& smokeC = Child(s, turret, "smokeCritic", {0, 0.05f, 1.45f});
  smokeC.SetLocalEuler({90, 0, 0});
  auto& psC = Particles(smokeC, Burst(22, 3.5f, 0.45f, 0.4f, {1, 0.8f, 0.2f, 1}, {1, 0.3f, 0.05f, 0}));
  psC.settings.playOnStart = false;
  psC.settings.spread = 30;

  // Shield: the bubble's material carries the colour sequences; a faint ring on the floor
  // marks a ready shield, since the bubble's base colour is fully transparent.
  GameObject& shieldObj = Child(s, root, "shield", {0, 0.7f, 0});
  auto shieldMat = MakeMaterial("shield" + sfx, t.shieldColor);
  shieldMat->transparent = true;
  shieldMat->rim = 0.25f;
  Draw(shieldObj, meshes::Sphere(1.35f, 8, 14, false), shieldMat, false);
  auto ringMat = MakeMaterial("shieldRing", Color::FromBytes(0, 155, 255, 90));
  ringMat->transparent = true;
  ringMat->unlit = true;
  Draw(Child(s, shieldObj, "ring", {0, -0.66f, 0}), meshes::Cylinder(1.35f, 0.02f, 20), ringMat, false);
  auto& shield = shieldObj.Add<Shield>();
  shield.material = shieldMat;
  GameObject& broke = Child(s, root, "shieldBroke", {0, 0.8f, 0});
  Particles(broke, Burst(40, 5, 0.6f, 0.3f, {0.4f, 0.8f, 1, 1}, {1, 0.2f, 0.2f, 0}));

  // Life bar over the tank, on its own world-space canvas; smoke stages under it.
  GameObject& barObj = Child(s, group, enemy ? "lifeBarEnemy" : "lifeBarYou",
                             root.localPosition + glm::vec3(0, t.lifeBarHeight, 0));
  auto& bar = barObj.Add<LifeBar>();
  GameObject& barCanvas = Child(s, barObj, "barCanvas");
  auto& canvas = barCanvas.Add<Canvas>();
  canvas.worldSpace = true;
  canvas.unitsPerPixel = 0.01f;
  GameObject& lifeParent = ui::Node(s, barCanvas, "LifeParent", {0, 0});
  ui::Panel(s, lifeParent, "frame", {0, 0}, {190, 34}, t.barFrameColor, "ui/rounded");
  GameObject& dmg = ui::Panel(s, lifeParent, "barDamage", {0, 0}, {176, 22}, t.damageBarColor, "ui/white");
  dmg.Get<Image>()->filled = true;
  GameObject& life = ui::Panel(s, lifeParent, "barLife", {0, 0}, {176, 22}, enemy ? t.lifeColorEnemy : t.lifeColorPlayer,
                               "ui/white");
  life.Get<Image>()->filled = true;
  GameObject& smokes = Child(s, barObj, "smokes", {0, 0.9f - t.lifeBarHeight, 0});
  const Color greys[] = {{0.85f, 0.85f, 0.85f, 0.5f}, {0.6f, 0.6f, 0.6f, 0.6f}, {0.35f, 0.35f, 0.35f, 0.7f},
                         {0.12f, 0.12f, 0.12f, 0.8f}};
  const float rates[] = {3, 7, 14, 24};
  for (int i = 0; i < 4; ++i) {
    GameObject& stage = Child(s, smokes, ("smoke" + std::to_string(i)).c_str());
    Particles(stage, Smoke(rates[i], 0.5f + 0.25f * i, greys[i]));
  }

  bar.tank = Handle<Tank>(tank);
  bar.target = Handle<GameObject>(root);
  bar.LifeParent = Handle<GameObject>(lifeParent);
  bar.barLife = Handle<Image>(life.Get<Image>());
  bar.barDamage = Handle<Image>(dmg.Get<Image>());
  bar.smokes = Handle<GameObject>(smokes);

  tank.shotPoint = Handle<GameObject>(muzzle);
  tank.prefabBullet = bullet;
  tank.prefabBulletCritic = bulletCritic;
  tank.tank3D = Handle<GameObject>(model);
  tank.torreta = Handle<GameObject>(turret);
  tank.baseCylindre = Handle<GameObject>(base);
  tank.lifeBar = Handle<LifeBar>(bar);
  tank.tankMovement = Handle<TankMovement>(move);
  tank.canyon = Handle<MeshRenderer>(canyon);
  tank.canyonMaterialBase = barrelBase;
  tank.canyonMaterialCritic = barrelCritic;
  tank.ps_CanyonSmokeNormal = Handle<ParticleSystem>(psN);
  tank.ps_CanyonSmokeCritic = Handle<ParticleSystem>(psC);
  tank.shield = Handle<Shield>(shield);

  if (enemy) {
    // Trails the barrel by a quarter turn in the spin direction, so a threshold of 1 fires
    // with the barrel on the player.
    GameObject& detect = Child(s, turret, "shotPointDetection", {0, 0.05f, 0});
    detect.SetLocalEuler({0, -90, 0});
    static_cast<TankEnemy&>(tank).shotPointDetection = Handle<GameObject>(detect);
  }
  return {&group, &root, &tank, &hull, &top};
}

// --- screens ---

struct Screens {
  GameObject* panelStart;
  GameObject* panelMatch;
};

void BuildDisplays(Scene& s, CanvasController& cc) {
  GameObject& canvasObj = s.Create("hud");
  canvasObj.Add<Canvas>().sortOrder = 10;
  const Color coin = Color::FromBytes(255, 202, 40);

  GameObject& moneyGroup = ui::Node(s, canvasObj, "parentMoneyAnchor", {300, 860});
  GameObject& parentMoney = ui::Node(s, moneyGroup, "parentMoney", {0, 0});
  ui::Panel(s, parentMoney, "moneyCard", {0, 0}, {380, 110}, Color{0, 0, 0, 0.35f});
  ui::Panel(s, parentMoney, "coinIcon", {-130, 0}, {80, 80}, coin, "ui/circle");
  GameObject& money = ui::Label(s, parentMoney, "money", "0", {40, 0}, 64, Font::Numbers);
  money.Get<Text>()->size = {260, 100};

  GameObject& expGroup = ui::Node(s, canvasObj, "parentExpAnchor", {-300, 860});
  GameObject& parentExp = ui::Node(s, expGroup, "parentExp", {0, 0});
  ui::Panel(s, parentExp, "expCard", {0, 0}, {380, 110}, Color{0, 0, 0, 0.35f});
  ui::Panel(s, parentExp, "levelBadge", {-130, 0}, {90, 90}, Color::FromBytes(66, 165, 245), "ui/circle");
  GameObject& lvl = ui::Label(s, parentExp, "playerLvl", "1", {-130, 0}, 56, Font::Numbers);
  lvl.Get<Text>()->size = {90, 90};
  ui::Panel(s, parentExp, "expBack", {45, 0}, {220, 30}, Color{0, 0, 0, 0.45f}, "ui/white");
  GameObject& exp = ui::Panel(s, parentExp, "currentExp", {45, 0}, {220, 30}, Color::FromBytes(66, 165, 245), "ui/white");
  exp.Get<Image>()->filled = true;

  GameObject& fps = ui::Label(s, canvasObj, "fps", "60", {470, -920}, 32, Font::Numbers, Color{1, 1, 1, 0.6f});
  GameObject& exitText = ui::Panel(s, canvasObj, "exitText", {0, -600}, {760, 120}, Color{0, 0, 0, 0.6f});
  ui::Label(s, exitText, "exitLabel", "press back again to quit", {0, 0}, 48, Font::Title);

  cc.parentMoney = Handle<GameObject>(parentMoney);
  cc.money = Handle<Text>(money.Get<Text>());
  cc.parentExp = Handle<GameObject>(parentExp);
  cc.playerLvl = Handle<Text>(lvl.Get<Text>());
  cc.currentExp = Handle<Image>(exp.Get<Image>());
  cc.fps = Handle<Text>(fps.Get<Text>());
  cc.exitText = Handle<GameObject>(exitText);
}

// The start panel's Play and the matchmaking panel's countdown; the menus fill in the rest.
Screens BuildPanels(Scene& s) {
  GameObject& canvasObj = s.Create("panels");
  canvasObj.Add<Canvas>().sortOrder = 20;

  GameObject& start = ui::Node(s, canvasObj, "panelStart", {0, 0});
  auto& ps = start.Add<PanelStart>();
  GameObject& play = ui::ButtonWith(s, start, "buttonPlay", "PLAY", {0, -620}, {520, 170}, Color::FromBytes(124, 179, 66),
                                    ps, "Play");
  ps.buttonPlay = Handle<GameObject>(play);

  GameObject& match = ui::Node(s, canvasObj, "panelMatch", {0, 0});
  auto& pm = match.Add<PanelMatch>();
  GameObject& back = ui::Panel(s, match, "back", {0, 0}, {kCanvasWidth, kCanvasHeight}, Color{0, 0, 0, 0.55f}, "ui/white");
  GameObject& you = ui::Panel(s, back, "you", {0, -260}, {700, 160}, Color::FromBytes(66, 165, 245));
  GameObject& yourName = ui::Label(s, you, "yourName", "YOU", {0, 0}, 70, Font::Title);
  GameObject& enemy = ui::Panel(s, back, "enemy", {0, 260}, {700, 160}, Color::FromBytes(239, 83, 80));
  GameObject& enemyName = ui::Label(s, enemy, "enemyName", "???", {0, 0}, 70, Font::Title);
  GameObject& vs = ui::Label(s, back, "vs", "VS", {0, 0}, 120, Font::Title, Color::FromBytes(255, 213, 79));
  GameObject& timerBox = ui::Panel(s, match, "parentTimer", {0, 840}, {220, 120}, Color{0, 0, 0, 0.45f});
  GameObject& timerText = ui::Label(s, timerBox, "textTimer", "60", {0, 0}, 80, Font::Numbers);
  yourName.Get<Text>()->size = enemyName.Get<Text>()->size = {680, 120};
  pm.you = Handle<GameObject>(you);
  pm.enemy = Handle<GameObject>(enemy);
  pm.yourName = Handle<Text>(yourName.Get<Text>());
  pm.enemyName = Handle<Text>(enemyName.Get<Text>());
  pm.vs = Handle<GameObject>(vs);
  pm.back = Handle<GameObject>(back);
  pm.backImage = Handle<Image>(back.Get<Image>());
  pm.parentTimer = Handle<GameObject>(timerBox);
  pm.textTimer = Handle<Text>(timerText.Get<Text>());
  return {&start, &match};
}

void BuildSound(Scene& s) {
  GameObject& o = s.Create("soundManager");
  auto& one = o.Add<AudioSource>();
  auto& loop = o.Add<AudioSource>();
  auto& sm = o.Add<SoundManager>();
  sm.audioSource = Handle<AudioSource>(one);
  sm.audioSource2 = Handle<AudioSource>(loop);
  sm.shot = LoadClip("shot");
  sm.hit = LoadClip("hit");
  sm.hitBullets = LoadClip("hitBullets");
  sm.crash = LoadClip("crash");
  sm.reload = LoadClip("reload");
  sm.playerFound = LoadClip("playerFound");
  sm.click = LoadClip("click");
  sm.beep = LoadClip("beep");
  sm.win = LoadClip("win");
  sm.lose = LoadClip("lose");
  sm.good = LoadClip("good");
  sm.timeSeconds = LoadClip("timeSeconds");
  sm.timeFinish = LoadClip("timeFinish");
  sm.whoosh = LoadClip("whoosh");
  sm.write = LoadClip("write");
  sm.birds = LoadClip("birds");
}

}  // namespace

void BuildGameScene(Scene& scene) {
  const DuelTuning t = LoadDuelTuning();

  GameObject& skins = scene.Create("skinsManager");
  skins.Add<SkinsManager>();
  GameObject& skinPlayer = scene.Create("skinManagerPlayer");
  auto& smp = skinPlayer.Add<SkinManagerPlayer>();
  GameObject& canvasCtl = scene.Create("canvasController");
  auto& cc = canvasCtl.Add<CanvasController>();

  BuildArena(scene, t);

  GameObject& cam = scene.Create("mainCamera");
  auto& camera = cam.Add<Camera>();
  camera.fieldOfView = t.cameraFov;
  camera.clearColor = t.skyColor;
  cam.SetLocalEuler({t.cameraPitch, 0, 0});
  cam.localPosition = t.cameraTarget - cam.forward() * t.cameraDistance;

  GameObject& sun = scene.Create("sun");
  sun.Add<Light>();
  sun.SetLocalEuler({52, 35, 0});

  GameObject& gmObj = scene.Create("gameManager");
  auto& gm = gmObj.Add<GameManager>();

  // Effects and bullets, shared by both tanks.
  const Template sparkles =
      EffectTemplate("sparkles", Burst(18, 5, 0.35f, 0.16f, {1, 0.95f, 0.6f, 1}, {1, 0.4f, 0.1f, 0}), 0.8);
  const Template impact = EffectTemplate(
      "impact", [] {
        auto s = Burst(12, 1.6f, 0.5f, 0.45f, {0.95f, 0.95f, 0.95f, 0.8f}, {0.7f, 0.7f, 0.7f, 0});
        s.additive = false;
        return s;
      }(),
      1.0);
  const Template number = DamageNumberTemplate(t);
  const Template bullet = BulletTemplate("bullet", false, t, sparkles, number, impact);
  const Template bulletCritic = BulletTemplate("bulletCritic", true, t, sparkles, number, impact);

  TankParts you = BuildTank(scene, t, false, bullet, bulletCritic);
  TankParts enemy = BuildTank(scene, t, true, bullet, bulletCritic);
  static_cast<TankEnemy*>(enemy.tank)->tankYou = Handle<GameObject>(*you.root);

  GameObject& skinEnemyObj = scene.Create("skinManagerEnemy");
  auto& sme = skinEnemyObj.Add<SkinManagerEnemy>();
  sme.tankBase = Handle<MeshRenderer>(enemy.hull);
  sme.tankTorreta = Handle<MeshRenderer>(enemy.top);
  smp.mesh_Base = Handle<MeshRenderer>(you.hull);
  smp.mesh_Torreta = Handle<MeshRenderer>(you.top);

  gm.tankYou = Handle<Tank>(you.tank);
  gm.tankEnemy = Handle<TankEnemy>(static_cast<TankEnemy*>(enemy.tank));
  gm.skinManagerEnemy = Handle<SkinManagerEnemy>(sme);

  BuildDisplays(scene, cc);
  Screens screens = BuildPanels(scene);
  cc.panelStart = Handle<GameObject>(screens.panelStart);
  cc.panelMatch = Handle<GameObject>(screens.panelMatch);

  BuildSound(scene);
}

}  // namespace vt
