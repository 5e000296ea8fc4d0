// A whole 60 s duel of the real game scene, headless, against its floor: Bullet alone
// doing the same duel's collision work. One recorded duel gives every physics step's
// bodies (shapes and poses); the floor replays them in a bare Bullet world, stepping and
// reading the contact manifolds as the game's world does. Rounds alternate the two, so
// load from other processes falls on both alike; the medians and their ratio are printed.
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
  double wallMs = 0;
  double gameSeconds = 0;
  double duelSeconds = 0;
  int64_t physicsSteps = 0;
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
  const DuelSummary d = SimulateDuel(o);
  GameRun r;
  r.wallMs = MsSince(t0);
  r.gameSeconds = Engine::Get().time().time;
  r.physicsSteps = Engine::Get().time().physicsSteps;
  r.duelSeconds = d.seconds;
  return r;
}

// The floor: the recorded duel's bodies stepped by Bullet alone.
double ReplayInBullet(const Recording& rec, int& touches) {
  const auto t0 = Clock::now();
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btRigidBody>> bodies(rec.shapes.size());
  std::vector<char> inWorld(rec.shapes.size(), 0), seen(rec.shapes.size(), 0);
  touches = 0;
  for (const auto& step : rec.steps) {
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
  for (size_t id = 0; id < bodies.size(); ++id)
    if (inWorld[id]) world.removeRigidBody(bodies[id].get());
  return MsSince(t0);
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
  const double stepsSeconds = static_cast<double>(rec.steps.size()) * 0.02;
  fmt::print("duel: seed {}, {:.2f} s of duel in {:.2f} game-seconds ({} physics steps, {} bodies' shapes)\n", seed,
             recorded.duelSeconds, recorded.gameSeconds, rec.steps.size(), rec.shapes.size());
  if (recorded.duelSeconds < 59.9) fmt::print("duel: note: the duel ended before its 60 s clock\n");

  std::vector<double> game, floor;
  for (int r = 0; r < rounds; ++r) {
    const GameRun g = PlayDuel(seed);
    int touches = 0;
    const double f = ReplayInBullet(rec, touches);
    const double gPer60 = g.wallMs / g.gameSeconds * 60, fPer60 = f / stepsSeconds * 60;
    game.push_back(gPer60);
    floor.push_back(fPer60);
    fmt::print("round {}: game {:.2f} ms per 60 game-seconds ({:.2f} s simulated), Bullet alone {:.2f} ms "
               "({} touching points): {:.2f}x\n",
               r + 1, gPer60, g.gameSeconds, fPer60, touches, gPer60 / fPer60);
  }
  const double gm = Median(game), fm = Median(floor);
  fmt::print("median of {} rounds: game {:.2f} ms per 60 game-seconds, Bullet alone {:.2f} ms: {:.2f}x\n", rounds, gm,
             fm, gm / fm);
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
