#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "tests/platform/physics/physics_test_util.h"

namespace vt::test {
namespace {

GameObject& MakeFaller(Scene& s, glm::vec3 pos) {
  GameObject& o = MakeBox(s, "faller", pos, glm::vec3(1), true);
  o.Get<Rigidbody>()->isKinematic = false;
  return o;
}

TEST_F(PhysicsTest, DynamicBodyFallsAndRestsOnAFloorThatStaysPut) {
  for (bool kinematicFloor : {false, true}) {
    SCOPED_TRACE(kinematicFloor ? "kinematic floor" : "static floor");
    SetUp();
    Load([&](Scene& s) {
      MakeBox(s, "floor", {0, 0, 0}, {10, 1, 10}, kinematicFloor);
      MakeFaller(s, {0, 3, 0});
    });
    Scene& s = *Engine::Get().scene();
    GameObject& faller = *s.Find("faller");
    RunSteps(10);
    // One step of dt per physics step: y = 3 - g dt^2 n(n+1)/2 with semi-implicit Euler.
    EXPECT_NEAR(faller.position().y, 3 - 9.81f * 0.0004f * 55, 2e-3f);
    EXPECT_NEAR(faller.Get<Rigidbody>()->velocity().y, -9.81f * 0.2f, 1e-3f);

    RunSteps(140);
    EXPECT_NEAR(faller.position().y, 1.0f, 0.03f);
    EXPECT_LT(glm::length(faller.Get<Rigidbody>()->velocity()), 0.05f);
    EXPECT_EQ(s.Find("floor")->position(), glm::vec3(0));
    ASSERT_FALSE(Log(faller).seen.empty());
    ExpectNear(Log(faller).seen[0].contact.normal, {0, 1, 0}, 1e-3f);
    TearDown();
  }
}

// The world's contact pools are sized to a duel; a scene with more touching pairs than
// that (here 300 boxes landing on one floor at once) still has every contact.
TEST_F(PhysicsTest, MoreTouchingPairsThanADuelHasAllReportTheirContacts) {
  constexpr int kSide = 15, kBoxes = kSide * 20;
  Load([&](Scene& s) {
    MakeBox(s, "floor", {0, 0, 0}, {80, 1, 80}, false);
    for (int i = 0; i < kBoxes; ++i)
      MakeFaller(s, {static_cast<float>(i % kSide) * 2.5f - 17.5f, 1.2f,
                     static_cast<float>(i / kSide) * 2.5f - 25.0f});
  });
  RunSteps(30);
  int landed = 0;
  for (ContactLog* log : Engine::Get().scene()->All<ContactLog>()) {
    const GameObject& o = log->gameObject();
    landed += o.Get<Rigidbody>() && !o.Get<Rigidbody>()->isKinematic && !log->seen.empty() &&
              std::abs(o.position().y - 1.0f) < 0.05f;
  }
  EXPECT_EQ(landed, kBoxes);
}

// Bodies that stayed put for a while are left alone in the step; whatever game code then
// changes about one (its pose, a parent's pose or scale, its collider) still reaches
// Bullet: a wall 3 units off a resting probe, changed so that it reaches the probe.
TEST_F(PhysicsTest, ABodyAtRestTakesEveryLaterChange) {
  struct Case {
    const char* name;
    std::function<void(GameObject& holder, GameObject& wall, GameObject& probe)> change;
  } cases[] = {
      {"the wall moved", [](GameObject&, GameObject& w, GameObject&) { w.SetPosition({1, 0, 0}); }},
      {"the wall's parent moved", [](GameObject& h, GameObject&, GameObject&) { h.SetPosition({1, 0, 0}); }},
      {"the wall's parent scaled", [](GameObject& h, GameObject&, GameObject&) { h.SetLocalScale({6, 1, 1}); }},
      {"the wall's box grown", [](GameObject&, GameObject& w, GameObject&) { w.Get<Collider>()->size = {5, 1, 1}; }},
      {"the wall's box moved off its object",
       [](GameObject&, GameObject& w, GameObject&) { w.Get<Collider>()->center = {-2.5f, 0, 0}; }},
      {"the probe moved", [](GameObject&, GameObject&, GameObject& p) { p.SetPosition({2, 0, 0}); }},
      // Moved a little too, so only the new shape reaches the probe.
      {"the wall's parent moved and scaled at once",
       [](GameObject& h, GameObject&, GameObject&) {
         h.SetPosition({2.9f, 0, 0});
         h.SetLocalScale({6, 1, 1});
       }},
      {"the wall moved and its box grown at once",
       [](GameObject&, GameObject& w, GameObject&) {
         w.SetPosition({2.9f, 0, 0});
         w.Get<Collider>()->size = {5, 1, 1};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load([](Scene& s) {
      GameObject& holder = s.Create("holder");
      holder.SetLocalPosition({3, 0, 0});
      MakeBox(s, "wall", {0, 0, 0}, glm::vec3(1), false).SetParent(&holder);
      MakeBox(s, "probe", {0, 0, 0}, glm::vec3(1), true);
    });
    Scene& s = *Engine::Get().scene();
    GameObject& probe = *s.Find("probe");
    RunSteps(5);
    ASSERT_TRUE(Log(probe).seen.empty());
    c.change(*s.Find("holder"), *s.Find("wall"), probe);
    RunSteps(2);
    EXPECT_EQ(Log(probe).seen.size(), 1u);
    TearDown();
  }
}

TEST_F(PhysicsTest, KinematicSwitchedToDynamicFliesUpAndSpinsAboutItsOwnAxis) {
  Load([](Scene& s) {
    GameObject& base = s.Create("tank");
    base.SetLocalPosition({1, 0.5f, 2});
    base.SetLocalEuler({0, 90, 0});
    GameObject& turret = MakeBox(s, "turret", {0, 1, 0}, glm::vec3(1), true);
    turret.SetParent(&base);
    Rigidbody& rb = *turret.Get<Rigidbody>();
    rb.useGravity = false;
    rb.mass = 10;
  });
  Scene& s = *Engine::Get().scene();
  GameObject& turret = *s.Find("turret");
  Rigidbody& rb = *turret.Get<Rigidbody>();
  const glm::vec3 start = turret.position();
  const glm::vec3 right = turret.right();
  RunSteps(10);
  EXPECT_EQ(turret.position(), start);  // kinematic: only moved by its object

  rb.SetKinematic(false);
  rb.useGravity = true;
  rb.AddImpulse({10, 200, -5});
  rb.AddTorqueImpulse({20, 0, 0});
  RunSteps(1);
  const glm::vec3 v(1, 20 - 9.81f * 0.02f, -0.5f);
  ExpectNear(rb.velocity(), v, 1e-3f);
  ExpectNear(turret.position(), start + v * 0.02f, 1e-3f);  // from where it was, not the origin
  // 20 about the local x axis spins it about its own right axis, capped at the limit.
  ExpectNear(glm::normalize(rb.angularVelocity()), right, 1e-3f);
  EXPECT_LE(glm::length(rb.angularVelocity()), rb.maxAngularVelocity);
  EXPECT_GT(glm::length(rb.angularVelocity()), 0.99f * rb.maxAngularVelocity);  // less a step of damping

  RunSteps(30);
  EXPECT_GT(turret.position().y, start.y + 5);
  EXPECT_LT(glm::dot(glm::normalize(turret.rotation()), glm::normalize(s.Find("tank")->rotation())), 0.99f);
}

TEST_F(PhysicsTest, SameSceneTwiceGivesTheSameResult) {
  auto run = [this] {
    Load([](Scene& s) {
      MakeBox(s, "floor", {0, 0, 0}, {10, 1, 10}, false);
      GameObject& f = MakeFaller(s, {0.3f, 4, -0.2f});
      f.SetLocalEuler({20, 35, 10});
      MakeBox(s, "sweeper", {-4, 1, 0}, {0.5f, 1, 3}, true).Add<Mover>().velocity = {1.5f, 0, 0};
    });
    Scene& s = *Engine::Get().scene();
    s.Find("faller")->Get<Rigidbody>()->AddTorqueImpulse({3, -2, 5});
    RunSteps(200);
    GameObject& f = *s.Find("faller");
    std::vector<float> out{f.position().x, f.position().y, f.position().z, f.rotation().w, f.rotation().x,
                           f.rotation().y, f.rotation().z};
    for (auto& seen : Log(f).seen) out.push_back(static_cast<float>(seen.step));
    TearDown();
    SetUp();
    return out;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(run(), first);
  EXPECT_GT(first.size(), 7u);  // it did touch something
}

}  // namespace
}  // namespace vt::test
