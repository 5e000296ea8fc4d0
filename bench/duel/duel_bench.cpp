// A duel of the real game scene, headless, against its floor: Bullet alone doing the same
// duel's collision work. One recorded duel gives every physics step's bodies (shapes and
// poses); the floor replays them in a bare Bullet world, stepping and reading the contact
// manifolds as the game's world does. Rounds alternate the two, so load from other
// processes falls on both alike; the medians and their ratios are printed, per 60
// game-seconds on both sides, for two spans:
//   - the duel, from the Play press to the first death, against the replay of its steps
//     (the floor's world made beforehand, as the game's was at the scene load);
//   - the whole run, the scene load and the start screen too, against the whole replay
//     with the making of its world.
#include <btBulletDynamicsCommon.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <vector>

#include "app/game_app.h"
#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/GameManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/physics/physics.h"
#include "platform/physics/shapes.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One body as the game's world held it: its colliders' shapes, built as the game builds them.
struct RecordedShape {
  std::vector<std::unique_ptr<btCollisionShape>> children;
  std::unique_ptr<btCompoundShape> compound;
  bool isStatic = false;
  bool trigger = false;
};

struct Recording {
  std::vector<std::unique_ptr<RecordedShape>> shapes;
  // Per physics step: the bodies in the world, by shape, with their world pose.
  std::vector<std::vector<std::pair<int, btTransform>>> steps;
};

Recording* gRecording = nullptr;
float gAimTolerance = 0.5f;

// Runs after the game's physics world in each physics step and notes what it held.
class StepRecorder : public SceneSystem {
 public:
  explicit StepRecorder(Scene& scene) : scene_(scene) {}

  void PhysicsStep(double) override {
    if (!gRecording) return;
    std::map<uint64_t, std::vector<Collider*>> byObject;  // slot order: stable, as good as any
    for (Collider* c : scene_.All<Collider>())
      if (c->enabled() && c->gameObject().activeInHierarchy())
        byObject[(uint64_t{c->gameObject().id().generation} << 32) | c->gameObject().id().index].push_back(c);
    auto& step = gRecording->steps.emplace_back();
    for (auto& [key, colliders] : byObject) {
      GameObject& o = colliders.front()->gameObject();
      physics::ShapeKey shapeKey;
      for (Collider* c : colliders) physics::AppendKey(shapeKey, *c);
      const glm::vec3 scale = o.lossyScale();
      shapeKey.numbers.insert(shapeKey.numbers.end(), {scale.x, scale.y, scale.z});
      auto& known = known_[key];
      if (known.first != shapeKey || known.second < 0) {
        auto shape = std::make_unique<RecordedShape>();
        shape->compound = std::make_unique<btCompoundShape>(false, static_cast<int>(colliders.size()));
        shape->trigger = true;
        for (Collider* c : colliders) {
          shape->children.push_back(physics::BuildShape(*c, scale));
          shape->compound->addChildShape(btTransform(btQuaternion::getIdentity(), physics::ToBt(c->center * scale)),
                                         shape->children.back().get());
          shape->trigger = shape->trigger && c->isTrigger;
        }
        shape->isStatic = o.Get<Rigidbody>() == nullptr;
        known = {shapeKey, static_cast<int>(gRecording->shapes.size())};
        gRecording->shapes.push_back(std::move(shape));
      }
      step.emplace_back(known.second,
                        btTransform(physics::ToBt(o.rotation()), physics::ToBt(o.position())));
    }
  }

 private:
  Scene& scene_;
  std::map<uint64_t, std::pair<physics::ShapeKey, int>> known_;
};

struct GameRun {
  double wallMs = 0;  // the whole run
  double gameSeconds = 0;
  DuelSummary duel;   // Play to the first death
};

// Load, Play, the duel to its end: everything SimulateDuel does, timed as a whole.
GameRun PlayDuel(uint64_t seed) {
  SetPrefs(MakeMemoryStore());
  Prefs().SetInt("gamesPlayed", 0);  // a profile, not a first run that resets it
  Prefs().SetInt("playerLevel", 1);
  Prefs().SetInt("freeSkin", 2);     // no gift panel over the start screen
  // Both tanks grow from this profile: with full life neither dies before the 60 s clock.
  Prefs().SetInt("habilityLife", GameManager::HABILITY_LEVEL_MAX);
  Rng().Seed(seed);
  SimulateOptions o;
  o.seed = seed;
  o.aimToleranceDegrees = gAimTolerance;
  const auto t0 = Clock::now();
  GameRun r;
  r.duel = SimulateDuel(o);
  r.wallMs = MsSince(t0);
  r.gameSeconds = Engine::Get().time().time;
  return r;
}

struct FloorRun {
  double wallMs = 0;      // the whole replay, the making of the world included
  double duelWallMs = 0;  // the steps from `duelFrom` on
};

// The floor: the recorded duel's bodies stepped by Bullet alone.
FloorRun ReplayInBullet(const Recording& rec, size_t duelFrom, int& touches) {
  FloorRun run;
  const auto t0 = Clock::now();
  Clock::time_point duelStart = t0;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btRigidBody>> bodies(rec.shapes.size());
  std::vector<char> inWorld(rec.shapes.size(), 0), seen(rec.shapes.size(), 0);
  touches = 0;
  for (size_t at = 0; at < rec.steps.size(); ++at) {
    if (at == duelFrom) duelStart = Clock::now();
    const auto& step = rec.steps[at];
    std::fill(seen.begin(), seen.end(), 0);
    for (const auto& [id, pose] : step) {
      seen[id] = 1;
      if (!bodies[id]) {
        const RecordedShape& s = *rec.shapes[id];
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.compound.get());
        bodies[id] = std::make_unique<btRigidBody>(info);
        int flags = s.isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
        if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        bodies[id]->setCollisionFlags(flags);
        bodies[id]->forceActivationState(DISABLE_DEACTIVATION);
      }
      btRigidBody& b = *bodies[id];
      b.setWorldTransform(pose);
      if (!inWorld[id]) {
        b.setInterpolationWorldTransform(pose);
        const bool st = rec.shapes[id]->isStatic;
        world.addRigidBody(&b, st ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter,
                           st ? btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter
                              : btBroadphaseProxy::AllFilter);
        inWorld[id] = 1;
      }
    }
    for (size_t id = 0; id < bodies.size(); ++id)
      if (inWorld[id] && !seen[id]) {
        world.removeRigidBody(bodies[id].get());
        inWorld[id] = 0;
      }
    world.stepSimulation(0.02f, 0);
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int p = 0; p < m->getNumContacts(); ++p) touches += m->getContactPoint(p).getDistance() <= 0.01f;
    }
  }
  run.duelWallMs = MsSince(duelStart);
  for (size_t id = 0; id < bodies.size(); ++id)
    if (inWorld[id]) world.removeRigidBody(bodies[id].get());
  run.wallMs = MsSince(t0);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Run(int rounds, uint64_t seed) {
  InstallHeadlessServices();
  InstallEngineHooks();
  RegisterScenes();
  Engine& e = Engine::Get();
  e.onSceneLoaded.push_back([](const std::string&) { Engine::Get().scene()->System<StepRecorder>(); });

  Recording rec;
  gRecording = &rec;
  const GameRun recorded = PlayDuel(seed);
  gRecording = nullptr;
  const DuelSummary& duel = recorded.duel;
  const double stepsSeconds = static_cast<double>(rec.steps.size()) * 0.02;
  const size_t duelSteps = static_cast<size_t>(duel.physicsSteps);
  if (duelSteps == 0 || duelSteps > rec.steps.size()) {
    fmt::print("duel: the recorded duel took {} of {} physics steps; nothing to compare\n", duelSteps,
               rec.steps.size());
    return 1;
  }
  const size_t duelFrom = rec.steps.size() - duelSteps;
  const double duelStepsSeconds = static_cast<double>(duelSteps) * 0.02;
  fmt::print("duel: seed {}, {:.2f} s from the countdown's end to the first death; Play to the first death "
             "{:.2f} game-seconds ({} physics steps); the whole run {:.2f} game-seconds ({} steps, {} bodies' "
             "shapes)\n",
             seed, duel.seconds, duel.gameSeconds, duelSteps, recorded.gameSeconds, rec.steps.size(),
             rec.shapes.size());
  if (duel.seconds < 59.9) fmt::print("duel: note: the duel ended before its 60 s clock\n");

  std::vector<double> game, floor, whole, wholeFloor;
  for (int r = 0; r < rounds; ++r) {
    const GameRun g = PlayDuel(seed);
    int touches = 0;
    const FloorRun f = ReplayInBullet(rec, duelFrom, touches);
    if (g.duel.physicsSteps != duel.physicsSteps)
      fmt::print("round {}: note: this duel took {} physics steps, the recorded one {}\n", r + 1,
                 g.duel.physicsSteps, duel.physicsSteps);
    game.push_back(g.duel.wallMs / g.duel.gameSeconds * 60);
    floor.push_back(f.duelWallMs / duelStepsSeconds * 60);
    whole.push_back(g.wallMs / g.gameSeconds * 60);
    wholeFloor.push_back(f.wallMs / stepsSeconds * 60);
    fmt::print("round {}: Play to the first death: game {:.2f} ms per 60 game-seconds, Bullet alone {:.2f} ms "
               "({} touching points): {:.2f}x; whole run: game {:.2f} ms, Bullet alone {:.2f} ms: {:.2f}x\n",
               r + 1, game.back(), floor.back(), touches, game.back() / floor.back(), whole.back(),
               wholeFloor.back(), whole.back() / wholeFloor.back());
  }
  const double gm = Median(game), fm = Median(floor), wm = Median(whole), wf = Median(wholeFloor);
  fmt::print("median of {} rounds, Play to the first death: game {:.2f} ms per 60 game-seconds, Bullet alone "
             "{:.2f} ms: {:.2f}x\n",
             rounds, gm, fm, gm / fm);
  fmt::print("median of {} rounds, the whole run (scene load, start screen, duel): game {:.2f} ms per 60 "
             "game-seconds, Bullet alone {:.2f} ms: {:.2f}x\n",
             rounds, wm, wf, wm / wf);
  e.UnloadScene();
  return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  CLI::App app{"The game's headless duel against Bullet alone doing the same duel"};
  int rounds = 5;
  uint64_t seed = 1;
  app.add_option("--rounds", rounds, "interleaved rounds (game, then floor)")->check(CLI::PositiveNumber);
  app.add_option("--seed", seed, "the duel's seed");
  // The bot taps only when its barrel is dead on, so neither tank dies before the clock.
  app.add_option("--aim", vt::gAimTolerance, "the bot's aim tolerance in degrees");
  CLI11_PARSE(app, argc, argv);
  return vt::Run(rounds, seed);
}
