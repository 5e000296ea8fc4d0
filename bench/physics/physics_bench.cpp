// Cost of one physics step of a duel-sized scene: two spinning, drifting tanks with a few
// colliders each, four walls, and ten bullets flying and hitting things.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"

namespace {

using namespace vt;

// Moves its object by hand at each physics step. The 0.02 seconds written into both lines match
// the step that BM_DuelPhysicsStep passes to RunPhysicsStep, so a change to one needs the other.
class Drift : public Component {
  VT_COMPONENT(Drift)
 public:
  glm::vec3 velocity{0};
  float spin = 0;  // degrees per second
  void OnPhysics() override {
    GameObject& o = gameObject();
    o.SetPosition(o.position() + velocity * 0.02f);
    o.RotateSelf({0, spin * 0.02f, 0});
  }
  void OnContact(const Contact& c) override {
    // Reflects the velocity off the wall and keeps its speed. With velocity (2.1, 0, 1.3) and
    // normal (-1, 0, 0) the dot product is -2.1, so (4.2, 0, 0) is taken away and (-2.1, 0, 1.3)
    // is left. Contacts with tanks and bullets change nothing.
    if (c.other && c.other->tag == "wall") velocity -= 2 * glm::dot(velocity, c.normal) * c.normal;
  }
};

// Flies straight; on any contact it starts again from its spawn point.
class Shot : public Component {
  VT_COMPONENT(Shot)
 public:
  glm::vec3 spawn{0}, velocity{0};
  void OnPhysics() override { gameObject().SetPosition(gameObject().position() + velocity * 0.02f); }
  void OnContact(const Contact&) override { gameObject().SetPosition(spawn); }
};

// Makes two rings of points with radius 1, at y = -0.25 and 0.25, and no indices: 24 segments give
// 48 vertices. That is enough here because the mesh only feeds a convex hull collider.
MeshRef CylinderMesh(int segments) {
  auto m = std::make_shared<Mesh>();
  for (int i = 0; i < segments; ++i) {
    const float a = 6.2831853f * i / segments;
    for (float y : {-0.25f, 0.25f}) m->vertices.push_back({{std::cos(a), y, std::sin(a)}, {0, 1, 0}});
  }
  return m;
}

// Off during a match, as the game sets them up; on, they overlap their own tank's body.
bool gPartsOn = false;

void BuildDuel(Scene& s) {
  const MeshRef baseMesh = CylinderMesh(24);
  for (int t = 0; t < 2; ++t) {
    GameObject& tank = s.Create(t == 0 ? "tank" : "enemy");
    tank.tag = "Player";
    tank.SetLocalPosition({t == 0 ? -3.0f : 3.0f, 0.5f, t == 0 ? -4.0f : 4.0f});
    auto& body = tank.Add<Collider>();
    body.shape = Collider::Shape::Cylinder;
    body.radius = 1;
    body.height = 1;
    auto& cannon = tank.Add<Collider>();
    cannon.size = {0.3f, 0.3f, 1.0f};
    cannon.center = {0, 0.8f, 1.0f};
    tank.Add<Rigidbody>();
    tank.Add<Drift>();
    tank.Get<Drift>()->velocity = {t == 0 ? 2.1f : -1.7f, 0, t == 0 ? 1.3f : -2.4f};
    tank.Get<Drift>()->spin = 180;
    GameObject& turret = s.Create("torreta", &tank);
    turret.SetLocalPosition({0, 0.8f, 0});
    turret.Add<Collider>().size = {0.8f, 0.5f, 1.2f};
    // The part's collider is added in both cases and only switched on or off, so the two runs
    // build the same objects.
    turret.Get<Collider>()->SetEnabled(gPartsOn);
    turret.Add<Rigidbody>();
    GameObject& base = s.Create("baseCylindre", &tank);
    auto& hull = base.Add<Collider>();
    hull.shape = Collider::Shape::ConvexHull;
    hull.mesh = baseMesh;
    hull.SetEnabled(gPartsOn);
    base.Add<Rigidbody>();
  }
  // Each row holds a wall's centre, then its size.
  const glm::vec3 walls[4][2] = {{{0, 1, 8}, {16, 2, 0.5f}},
                                 {{0, 1, -8}, {16, 2, 0.5f}},
                                 {{8, 1, 0}, {0.5f, 2, 16}},
                                 {{-8, 1, 0}, {0.5f, 2, 16}}};
  for (auto& w : walls) {
    GameObject& o = s.Create("wall");
    o.tag = "wall";
    o.SetLocalPosition(w[0]);
    o.Add<Collider>().size = w[1];
  }
  for (int i = 0; i < 10; ++i) {
    GameObject& b = s.Create("bullet");
    b.tag = "bullet";
    // Spreads the bullets 36 degrees apart on a circle of radius 2; i = 5 starts at about (-2,
    // 0.8, 0).
    const float a = 6.2831853f * i / 10;
    b.SetLocalPosition({std::cos(a) * 2, 0.8f, std::sin(a) * 2});
    auto& c = b.Add<Collider>();
    c.shape = Collider::Shape::Sphere;
    c.radius = 0.15f;
    b.Add<Rigidbody>();
    auto& shot = b.Add<Shot>();
    shot.spawn = b.localPosition();
    // The heading is 0.7 radians off the outward direction. At speed 12 a bullet covers 0.24 units
    // per step.
    shot.velocity = glm::vec3(std::cos(a + 0.7f), 0, std::sin(a + 0.7f)) * 12.0f;
  }
}

void BM_DuelPhysicsStep(benchmark::State& state) {
  log::SetTerminal(false);
  // Must be set before LoadScene, because BuildDuel reads it while it creates the colliders.
  gPartsOn = state.range(0) != 0;
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.ResetTime();
  e.RegisterScene("bench-duel", BuildDuel);
  e.LoadScene("bench-duel");
  for (int i = 0; i < 3; ++i) e.Frame();  // first-frame steps, bodies made
  Scene& s = *e.scene();
  // Steps the physics directly instead of through Frame, so the rest of the frame's work is not
  // timed.
  for (auto _ : state) s.RunPhysicsStep(0.02);
  state.counters["bodies"] = s.System<PhysicsWorld>().bodyCount();
  e.UnloadScene();
}
BENCHMARK(BM_DuelPhysicsStep)->ArgName("partsOn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
