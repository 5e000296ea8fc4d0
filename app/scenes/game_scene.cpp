// The game scene: the duel arena with both tanks, the screen controller's displays and the
// panels of the match road. Values come from assets/tuning/duel.json.
//
// Creation order matters (steps of one kind run in creation order): the skin catalogue,
// the player's skin manager, the screen controller (first-run defaults), the arena, then
// the match controller, the tanks, the panels, and the sound service last.
#include <cmath>

#include "app/scenes/arenas.h"
#include "app/scenes/duel_camera.h"
#include "app/scenes/panels.h"
#include "app/scenes/scenes.h"
#include "app/scenes/tank_model.h"
#include "core/CanvasController.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "duel/Bala.h"
#include "duel/DanoTextFloating.h"
#include "duel/DuelHints.h"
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
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui_kit.h"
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
  o.SetLocalPosition(pos);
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
            GameObject& icon = ui::Label(s, canvasObj, "criticIcon", Tr("duel.critical"), {0, 95}, 56, Font::Title, t.damageCritic);
            d.criticIcon = Handle<GameObject>(icon);
            return root;
          }};
}

Template BulletTemplate(const char* name, bool critic, const DuelTuning& t, Template sparkles, Template number,
                        Template impact) {
  // One sphere for every bullet of the kind: a shot need not build its geometry again.
  const MeshRef sphere = meshes::Sphere(critic ? t.bulletRadius * 1.35f : t.bulletRadius, 5, 8);
  return {name, [=](Scene& s) -> GameObject& {
            GameObject& root = s.Create(name);
            GameObject& bala = Child(s, root, "bala");
            bala.tag = "bullet";
            const Color core = critic ? t.barrelCriticColor : Color::FromBytes(255, 245, 200);
            auto mat = MakeMaterial(critic ? "bulletCritic" : "bullet", core);
            mat->emission = Scaled(core, critic ? 0.9f : 0.6f);
            Draw(bala, sphere, mat, false);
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



// --- tanks ---

struct TankParts {
  GameObject* group;
  GameObject* root;
  Tank* tank;
  MeshRenderer* hull;
  MeshRenderer* top;
};

// The two tones of high contrast, far apart in lightness for every kind of colour vision.
const Color kContrastLight = Color::FromBytes(255, 245, 200);
const Color kContrastDark = Color::FromBytes(25, 25, 30);
// The team ring round the skirt: the widest part of the tank on the floor, so two tanks
// stop where their rings touch.
constexpr float kRingRadius = 1.08f;

// The tank's object: its collider, its body moved by setting positions, its movement
// inside the arena, its Tank (or TankEnemy) and its spin. The model is the tank object
// itself: the kick of every shot moves it together with its collider, so the muzzle always
// stays clear of its own tank. The opponent starts facing the player.
Tank& BuildTankObject(Scene& s, const DuelTuning& t, bool enemy, GameObject& group) {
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
  // The floor is centred on the origin; the collider's edge may reach a wall, never pass it.
  const glm::vec2 reach(t.arenaWidth / 2 - t.tankRadius, t.arenaDepth / 2 - t.tankRadius);
  move.bounds = {-reach, reach};
  move.radius = kRingRadius;
  Tank& tank = enemy ? root.Add<TankEnemy>() : root.Add<Tank>();
  tank.tankMovement = Handle<TankMovement>(move);
  tank.tank3D = Handle<GameObject>(root);
  if (enemy) root.SetLocalEuler({0, 180, 0});
  root.Add<Rotation>().rotation = {0, 175, 0};
  return tank;
}

// The hull's collider, the one the turret flies off from.
void FitHull(GameObject& base, Tank& tank) {
  auto& baseCol = base.Add<Collider>();
  baseCol.shape = Collider::Shape::Cylinder;
  baseCol.radius = 0.8f;
  baseCol.height = 0.6f;
  baseCol.SetEnabled(false);
  tank.baseCylindre = Handle<GameObject>(base);
}

// A flat ring round the skirt tells the two tanks apart whatever skins they wear: blue for
// the player, red for the opponent. In high contrast they differ in lightness and
// pattern, not hue: the player's is light with a dark rim, the opponent's dark with light
// dashes.
void BuildTeamRing(Scene& s, GameObject& model, bool enemy, const std::string& sfx) {
  const bool contrast = TheSettings().highContrast;
  const Color ring = contrast ? (enemy ? kContrastDark : kContrastLight)
                              : (enemy ? Color::FromBytes(229, 57, 53) : Color::FromBytes(30, 136, 229));
  auto ringTeam = MakeMaterial("team" + sfx, ring);
  ringTeam->unlit = true;
  GameObject& teamRing = Child(s, model, "teamRing", {0, 0.025f, 0});
  Draw(teamRing, meshes::Cylinder(kRingRadius, 0.04f, 24), ringTeam, false);
  if (contrast && !enemy) {
    auto rim = MakeMaterial("teamRim", kContrastDark);
    rim->unlit = true;
    Draw(Child(s, teamRing, "teamRingRim", {0, -0.01f, 0}), meshes::Cylinder(1.2f, 0.03f, 24), rim, false);
  } else if (contrast) {
    auto dash = MakeMaterial("teamDash", kContrastLight);
    dash->unlit = true;
    for (int i = 0; i < 8; ++i) {
      const float a = glm::radians(45.0f * static_cast<float>(i));
      GameObject& d = Child(s, teamRing, ("teamRingDash" + std::to_string(i)).c_str(),
                            {std::sin(a) * 0.98f, 0.012f, std::cos(a) * 0.98f});
      d.SetLocalEuler({0, 45.0f * static_cast<float>(i), 0});
      Draw(d, meshes::Box({0.3f, 0.02f, 0.14f}), dash, false);
    }
  }
}

// The turret (a real body once it flies off on a kill), its barrel with the normal and
// critical materials, the muzzle and the two muzzle smokes.
void FitTurret(Scene& s, const DuelTuning& t, Tank& tank, const TankModel& model) {
  GameObject& turret = *model.turret;
  auto& tCol = turret.Add<Collider>();
  tCol.size = {0.9f, 0.55f, 0.9f};
  tCol.SetEnabled(false);
  auto& tBody = turret.Add<Rigidbody>();
  tBody.isKinematic = true;
  tBody.useGravity = false;
  tBody.mass = t.turretMass;

  auto barrelCritic = MakeMaterial("canyonCritic", t.barrelCriticColor);
  barrelCritic->emission = Scaled(t.barrelCriticColor, 0.7f);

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

  tank.torreta = Handle<GameObject>(turret);
  tank.shotPoint = Handle<GameObject>(muzzle);
  tank.canyon = Handle<MeshRenderer>(*model.barrel);
  tank.canyonMaterialBase = model.barrel->material;
  tank.canyonMaterialCritic = barrelCritic;
  tank.ps_CanyonSmokeNormal = Handle<ParticleSystem>(psN);
  tank.ps_CanyonSmokeCritic = Handle<ParticleSystem>(psC);
}

// Shield: the bubble's material carries the colour sequences; a faint ring on the floor
// marks a ready shield, since the bubble's base colour is fully transparent.
void BuildShield(Scene& s, const DuelTuning& t, Tank& tank, const std::string& sfx) {
  GameObject& root = tank.gameObject();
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
  // Outside the shield's object: the break shows the burst and hides the shield together.
  // The shield hides it before its first frame, so its burst plays only when it is shown.
  shield.ps_ShieldBroke = Handle<GameObject>(broke);
  tank.shield = Handle<Shield>(shield);
}

// The life bar over the tank, on its own world-space canvas, with the smoke stages of a
// damaged tank under it. High contrast: the player's life is light, the opponent's dark
// with light notches, in a light-edged frame; the damage still shows in its own colour.
void BuildLifeBar(Scene& s, const DuelTuning& t, Tank& tank, GameObject& group, bool enemy) {
  GameObject& root = tank.gameObject();
  GameObject& barObj = Child(s, group, enemy ? "lifeBarEnemy" : "lifeBarYou",
                             root.localPosition() + glm::vec3(0, t.lifeBarHeight, 0));
  auto& bar = barObj.Add<LifeBar>();
  GameObject& barCanvas = Child(s, barObj, "barCanvas");
  auto& canvas = barCanvas.Add<Canvas>();
  canvas.worldSpace = true;
  canvas.unitsPerPixel = 0.01f;
  GameObject& lifeParent = ui::Node(s, barCanvas, "LifeParent", {0, 0});
  const bool contrast = TheSettings().highContrast;
  const Color lifeColor = contrast ? (enemy ? kContrastDark : kContrastLight) : enemy ? t.lifeColorEnemy : t.lifeColorPlayer;
  if (contrast) ui::Panel(s, lifeParent, "frameEdge", {0, 0}, {200, 44}, kContrastLight, "ui/rounded");
  ui::Panel(s, lifeParent, "frame", {0, 0}, {190, 34}, contrast ? Color::FromBytes(90, 90, 90) : t.barFrameColor,
            "ui/rounded");
  GameObject& dmg = ui::Panel(s, lifeParent, "barDamage", {0, 0}, {176, 22}, t.damageBarColor, "ui/white");
  dmg.Get<Image>()->filled = true;
  GameObject& life = ui::Panel(s, lifeParent, "barLife", {0, 0}, {176, 22}, lifeColor, "ui/white");
  life.Get<Image>()->filled = true;
  if (contrast && enemy)
    for (int i = 1; i < 8; ++i)
      ui::Panel(s, life, "barLifeNotch" + std::to_string(i), {-88.0f + 22.0f * static_cast<float>(i), 0}, {5, 22},
                kContrastLight, "ui/white");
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
  tank.lifeBar = Handle<LifeBar>(bar);
}

TankParts BuildTank(Scene& s, const DuelTuning& t, bool enemy, const Template& bullet, const Template& bulletCritic) {
  const std::string sfx = enemy ? "Enemy" : "You";
  GameObject& group = s.Create(enemy ? "enemyGroup" : "playerGroup");
  Tank& tank = BuildTankObject(s, t, enemy, group);
  tank.prefabBullet = bullet;
  tank.prefabBulletCritic = bulletCritic;

  auto hullMat = MakeMaterial("hull" + sfx, enemy ? t.enemyHull : t.playerHull);
  auto topMat = MakeMaterial("top" + sfx, enemy ? t.enemyTop : t.playerTop);
  const TankModel model = BuildTankModel(s, tank.gameObject(), t, hullMat, topMat);
  FitHull(*model.base, tank);
  BuildTeamRing(s, tank.gameObject(), enemy, sfx);
  FitTurret(s, t, tank, model);
  BuildShield(s, t, tank, sfx);
  BuildLifeBar(s, t, tank, group, enemy);

  if (enemy) {
    // Trails the barrel by a quarter turn in the spin direction, so a threshold of 1 fires
    // with the barrel on the player.
    GameObject& detect = Child(s, *tank.torreta.get(), "shotPointDetection", {0, 0.05f, 0});
    detect.SetLocalEuler({0, -90, 0});
    static_cast<TankEnemy&>(tank).shotPointDetection = Handle<GameObject>(detect);
  }
  return {&group, &tank.gameObject(), &tank, model.hull, model.top};
}



// The first match's "TAP TO FIRE" hint over the lower half (no press target in it, so
// taps reach the duel) and the "YOU" tag on the floor in front of the player's tank.
YouTag& BuildDuelHints(Scene& s, Tank& you, GameObject& enemyTank, GameObject& playerGroup) {
  GameObject& canvas = s.Create("duelHints");
  canvas.Add<Canvas>().sortOrder = 15;
  GameObject& hint = ui::Node(s, canvas, "tapHint", {0, -520});
  ui::Panel(s, hint, "tapHintCard", {0, -100}, {880, 120}, Color{0.03f, 0.05f, 0.12f, 0.72f});
  ui::Label(s, hint, "tapHintText", Tr("duel.tapToFire"), {0, -98}, 72, Font::Title,
            Color::FromBytes(255, 213, 79))
      .Get<Text>()
      ->size = {860, 110};
  // Under the card, below the floor: the YOU tag under the tank never reaches down here.
  GameObject& hand = ui::Panel(s, hint, "tapHintHand", {0, -295}, {140, 175}, Color{1, 1, 1, 1}, "icons/hand");
  auto& th = canvas.Add<TapHint>();
  th.tank = Handle<Tank>(you);
  th.hint = Handle<GameObject>(hint);
  th.hand = Handle<GameObject>(hand);

  GameObject& tag = Child(s, playerGroup, "youTag");
  auto& tagCanvas = tag.Add<Canvas>();
  tagCanvas.worldSpace = true;
  tagCanvas.unitsPerPixel = 0.01f;
  GameObject& pill = ui::Panel(s, tag, "youTagPill", {0, 0}, {190, 84}, Color::FromBytes(30, 136, 229), "ui/rounded");
  ui::Label(s, pill, "youTagText", Tr("duel.you"), {0, 2}, 64, Font::Title).Get<Text>()->size = {180, 80};
  auto& yt = canvas.Add<YouTag>();
  yt.tank = Handle<Tank>(you);
  yt.enemy = Handle<GameObject>(enemyTank);
  yt.tag = Handle<GameObject>(tag);
  return yt;
}

// A flat strip on the floor plane's level of the muzzle, reaching two units ahead of it;
// unlit, so it reads the same in every arena.
void BuildAimCue(Scene& s, const DuelTuning& t, Tank& you, Tank& enemy) {
  GameObject* turret = you.torreta.get();
  if (!turret) return;
  constexpr float kLength = 2.2f;
  GameObject& line = Child(s, *turret, "aimLine", {0, 0.05f, 1.6f + kLength * 0.5f});
  auto mat = MakeMaterial("aimLine", Color{1, 1, 1, 0.35f});
  mat->transparent = true;
  mat->unlit = true;
  Draw(line, meshes::Box({0.16f, 0.03f, kLength}), mat, false);
  auto& cue = you.gameObject().Add<AimCue>();
  cue.tank = Handle<Tank>(you);
  cue.enemy = Handle<Tank>(enemy);
  cue.line = Handle<GameObject>(line);
  cue.material = mat;
  cue.reach = t.tankRadius + t.bulletRadius;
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

// The start screen's camera, made before the duel's so that it is the one drawn while it is
// on: closer and lower, it frames the player's tank in the free middle of the start panel
// (between the name card, the side buttons and the upgrade grid), so a new skin is seen
// at once, and turns slowly round it. Play hides it and the duel's camera takes over.
GameObject& BuildMenuCamera(Scene& s, const DuelTuning& t) {
  constexpr float kDistance = 11.6f;  // the tank about 400 canvas units across
  constexpr float kElevation = 35;    // degrees above the floor, from the tank to the camera
  constexpr float kBelowTank = 6.7f;  // degrees the view aims under the tank: it shows above centre
  constexpr float kTurn = 12;         // degrees per second round the tank
  GameObject& pivot = s.Create("camaraRotatoria");
  pivot.SetLocalPosition(t.playerStart + glm::vec3(0, 0.7f, 0));
  pivot.Add<Rotation>().rotation = {0, kTurn, 0};
  GameObject& cam = Child(s, pivot, "menuCamera");
  const float e = glm::radians(kElevation);
  cam.SetLocalPosition(glm::vec3(0, std::sin(e), -std::cos(e)) * kDistance);
  cam.SetLocalEuler({kElevation + kBelowTank, 0, 0});
  auto& camera = cam.Add<Camera>();
  camera.fieldOfView = t.cameraFov;
  camera.clearColor = t.skyColor;
  return pivot;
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

  BuildArenas(scene);
  BuildAdManager(scene);

  GameObject& menuCamera = BuildMenuCamera(scene, t);
  GameObject& cam = scene.Create("mainCamera");
  auto& camera = cam.Add<Camera>();
  camera.fieldOfView = t.cameraFov;
  camera.clearColor = t.skyColor;
  PlaceDuelCamera(cam, t, kCanvasWidth / kCanvasHeight);  // the view is always drawn 9:16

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
  you.tank->tankMovement->other = enemy.tank->tankMovement;
  enemy.tank->tankMovement->other = you.tank->tankMovement;

  GameObject& skinEnemyObj = scene.Create("skinManagerEnemy");
  auto& sme = skinEnemyObj.Add<SkinManagerEnemy>();
  sme.tankBase = Handle<MeshRenderer>(enemy.hull);
  sme.tankTorreta = Handle<MeshRenderer>(enemy.top);
  smp.mesh_Base = Handle<MeshRenderer>(you.hull);
  smp.mesh_Torreta = Handle<MeshRenderer>(you.top);

  gm.tankYou = Handle<Tank>(you.tank);
  gm.tankEnemy = Handle<TankEnemy>(static_cast<TankEnemy*>(enemy.tank));
  gm.skinManagerEnemy = Handle<SkinManagerEnemy>(sme);

  BuildFollowers(scene, *you.root);

  BuildHud(scene, cc);
  YouTag& youTag = BuildDuelHints(scene, *you.tank, *enemy.root, *you.group);
  BuildAimCue(scene, t, *you.tank, *enemy.tank);
  GameObject& panels = scene.Create("panels");
  panels.Add<Canvas>().sortOrder = 20;
  // Later panels draw over earlier ones: the shop, gift and ranking cards cover the start panel.
  cc.panelStart = Handle<GameObject>(BuildPanelStart(scene, panels, &menuCamera));
  PanelMatch& match = BuildPanelMatch(scene, panels);
  cc.panelMatch = Handle<GameObject>(match.gameObject());
  youTag.cover = match.back;
  cc.panelEnd = Handle<GameObject>(BuildPanelEnd(scene, panels));
  cc.panelShop = Handle<GameObject>(BuildPanelShop(scene, panels));
  cc.panelGift = Handle<GameObject>(BuildPanelGift(scene, panels));
  cc.panelRanking = Handle<GameObject>(BuildPanelRanking(scene, panels));
  cc.panelOptions = Handle<GameObject>(BuildPanelOptions(scene, panels));

  BuildSound(scene);
}

}  // namespace vt
