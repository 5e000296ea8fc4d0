/*
 * Checks how contacts are reported between objects that are moved by setting their position. Each
 * test builds a scene, runs physics steps of 0.02 s and reads what the ContactLog of each object
 * collected, so expected steps and positions follow from the speeds. A contact is logged when a
 * touch begins, not in every step it lasts, and its normal points from the other object towards
 * the one that logs it. Tests that loop over cases call SetUp and TearDown themselves, so each
 * case starts without a scene and with the time reset.
 */
#include "tests/platform/physics/physics_test_util.h"

namespace vt::test {
namespace {

MeshRef CubeMesh() {
  auto m = std::make_shared<Mesh>();
  // The three low bits of i pick the sign along x, y and z, which gives all eight corners: i = 5
  // is (0.5, -0.5, 0.5). The hull is built from points alone, so no triangles are filled in.
  for (int i = 0; i < 8; ++i)
    m->vertices.push_back({{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f}, {0, 1, 0}});
  return m;
}

struct MoverCase {
  const char* name;
  // Runs on a finished 1 m box that already has its place, so a case sets just what differs from
  // that.
  std::function<void(GameObject&, Collider&)> shape;  // every case is 1 m across along x
};

// A wall at x = 0, 1 m thick; the mover starts at x = -3 and comes at 2 m/s, so its front
// (0.5 m ahead of its centre) reaches the wall's face x = -0.5 after 50 steps.
const MoverCase kMoverCases[] = {
    {"box", [](GameObject&, Collider& c) { c.size = glm::vec3(1); }},
    {"sphere", [](GameObject&, Collider& c) { c.shape = Collider::Shape::Sphere; }},
    {"capsule", [](GameObject&, Collider& c) { c.shape = Collider::Shape::Capsule; }},
    {"cylinder", [](GameObject&, Collider& c) { c.shape = Collider::Shape::Cylinder, c.height = 1; }},
    {"convex hull", [](GameObject&, Collider& c) { c.shape = Collider::Shape::ConvexHull, c.mesh = CubeMesh(); }},
    {"half box scaled by 2", [](GameObject& o, Collider& c) { c.size = glm::vec3(0.5f), o.SetLocalScale(glm::vec3(2)); }},
    {"box offset by its centre",
     [](GameObject& o, Collider& c) { c.center = {0.25f, 0, 0}, o.SetLocalPosition(o.localPosition() - glm::vec3(0.25f, 0, 0)); }},
};

class MoverIntoWall : public PhysicsTest {};

TEST_F(MoverIntoWall, OneContactWithTheWallsNormalAtTheFace) {
  for (const MoverCase& c : kMoverCases) {
    SCOPED_TRACE(c.name);
    // Resets the step count too; without it the expected steps near 50 would hold for the first
    // case alone.
    SetUp();
    Load([&](Scene& s) {
      MakeBox(s, "wall", {0, 0, 0}, {1, 4, 4}, false, "wall");
      GameObject& m = MakeBox(s, "mover", {-3, 0, 0}, glm::vec3(1), true);
      m.Add<Mover>().velocity = {2, 0, 0};
      // Must come after MakeBox, because the offset case reads the start position: the object goes
      // from x = -3 to -3.25 and its centre offset of 0.25 puts the collider back at -3.
      c.shape(m, *m.Get<Collider>());
    });
    Scene& s = *Engine::Get().scene();
    // 70 steps of 0.04 m bring the centre to x = -0.2. The overlap has lasted about 20 steps by
    // then, yet one contact is expected.
    RunSteps(70);  // deep inside the wall by then, still overlapping
    auto& seen = Log(*s.Find("mover")).seen;
    ASSERT_EQ(seen.size(), 1u);
    // One step of slack on either side of 50, as rounding and the shape's margin can shift the
    // first touch.
    EXPECT_GE(seen[0].step, 49);
    EXPECT_LE(seen[0].step, 51);
    EXPECT_EQ(seen[0].contact.other.get(), s.Find("wall"));
    EXPECT_EQ(seen[0].contact.other->tag, "wall");
    ExpectNear(seen[0].contact.normal, {-1, 0, 0}, 1e-3f);
    EXPECT_NEAR(seen[0].contact.point.x, -0.5f, 0.05f);

    auto& wallSeen = Log(*s.Find("wall")).seen;
    ASSERT_EQ(wallSeen.size(), 1u);
    EXPECT_EQ(wallSeen[0].contact.other.get(), s.Find("mover"));
    // The same touch seen from the wall, so the normal is reversed.
    ExpectNear(wallSeen[0].contact.normal, {1, 0, 0}, 1e-3f);
    TearDown();
  }
}

TEST_F(PhysicsTest, KinematicPairTouchesOnceUntilItSeparates) {
  Load([](Scene& s) {
    // The centres are 4 m apart and touch at 1 m; closing at 0.04 m per step, that takes 3 / 0.04
    // = 75 steps.
    MakeBox(s, "a", {-2, 0, 0}, glm::vec3(1), true).Add<Mover>().velocity = {1, 0, 0};
    MakeBox(s, "b", {2, 0, 0}, glm::vec3(1), true).Add<Mover>().velocity = {-1, 0, 0};
  });
  Scene& s = *Engine::Get().scene();
  GameObject& a = *s.Find("a");
  GameObject& b = *s.Find("b");
  RunSteps(90);  // they meet after 75 steps and keep pushing into each other
  ASSERT_EQ(Log(a).seen.size(), 1u);
  ASSERT_EQ(Log(b).seen.size(), 1u);
  EXPECT_EQ(Log(a).seen[0].step, Log(b).seen[0].step);
  EXPECT_EQ(Log(a).seen[0].contact.other.get(), &b);
  EXPECT_EQ(Log(b).seen[0].contact.other.get(), &a);
  ExpectNear(Log(a).seen[0].contact.normal, {-1, 0, 0}, 1e-3f);
  ExpectNear(Log(b).seen[0].contact.normal, {1, 0, 0}, 1e-3f);
  // Kinematic bodies are never pushed apart: each is exactly where its mover put it.
  EXPECT_NEAR(a.position().x, -2 + 90 * 0.02f, 1e-4f);

  // Backing off for 40 steps takes the centres from x = -0.2 and 0.2 to -1 and 1, a gap of 1 m
  // between the faces. Parting logs nothing, but it ends the touch, so coming back the same way
  // counts as a second one.
  a.Get<Mover>()->velocity = {-1, 0, 0};
  b.Get<Mover>()->velocity = {1, 0, 0};
  RunSteps(40);
  EXPECT_EQ(Log(a).seen.size(), 1u);
  a.Get<Mover>()->velocity = {1, 0, 0};
  b.Get<Mover>()->velocity = {-1, 0, 0};
  RunSteps(40);
  EXPECT_EQ(Log(a).seen.size(), 2u);
  EXPECT_EQ(Log(b).seen.size(), 2u);
}

struct SwitchCase {
  const char* name;
  // Called with false and later with true on the same object; the parent case needs the object to
  // have a parent.
  std::function<void(GameObject&, bool on)> set;
};
const SwitchCase kSwitchCases[] = {
    {"collider disabled", [](GameObject& o, bool on) { o.Get<Collider>()->SetEnabled(on); }},
    {"object inactive", [](GameObject& o, bool on) { o.SetActive(on); }},
    {"parent inactive", [](GameObject& o, bool on) { o.parent()->SetActive(on); }},
};

TEST_F(PhysicsTest, SwitchedOffColliderHasNoContactsUntilSwitchedOn) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load([](Scene& s) {
      GameObject& holder = s.Create("holder");
      GameObject& a = MakeBox(s, "a", {-3, 0, 0}, glm::vec3(1), true);
      a.SetParent(&holder);
      // With its velocity left at zero the mover writes back the position it finds, so it does not
      // undo the SetPosition below.
      a.Add<Mover>();
      MakeBox(s, "b", {0, 0, 0}, glm::vec3(1), true);
    });
    Scene& s = *Engine::Get().scene();
    GameObject& a = *s.Find("a");
    GameObject& b = *s.Find("b");
    RunSteps(1);
    EXPECT_EQ(world().bodyCount(), 2);

    c.set(a, false);
    // Here a spans x = -1 to 0 and b spans -0.5 to 0.5, so they would touch at once if a still had
    // its body in the world.
    a.SetPosition({-0.5f, 0, 0});  // into b while switched off
    RunSteps(3);
    EXPECT_EQ(world().bodyCount(), 1);
    EXPECT_TRUE(Log(b).seen.empty());

    c.set(a, true);  // switched on while overlapping: a fresh touch
    RunSteps(1);
    EXPECT_EQ(world().bodyCount(), 2);
    ASSERT_EQ(Log(b).seen.size(), 1u);
    EXPECT_EQ(Log(b).seen[0].contact.other.get(), &a);
    TearDown();
  }
}

TEST_F(PhysicsTest, CallbackThatDestroysTheOtherObjectIsSafe) {
  // Two bullets reach the target in the same step; the first callback destroys the target.
  Load([](Scene& s) {
    GameObject& target = MakeBox(s, "target", {0, 0, 0}, glm::vec3(1), true);
    for (float side : {-1.0f, 1.0f}) {
      GameObject& bullet = MakeBox(s, side < 0 ? "left" : "right", {side * 2, 0, 0}, glm::vec3(0.2f), true, "bullet");
      // The velocity points back at the target from either side. Each bullet travels 2 - 0.5 - 0.1
      // = 1.4 m at 0.04 m per step, so both arrive at about step 35.
      bullet.Add<Mover>().velocity = {-side * 2, 0, 0};
      Log(bullet).onContact = [&s](ContactLog& self, const Contact& c) {
        // The handle can be empty here, as the other bullet's callback may have destroyed the
        // target earlier in the same step.
        if (GameObject* other = c.other.get()) s.Destroy(*other);
        s.Destroy(self.gameObject());
      };
    }
    Log(target).onContact = [&s](ContactLog&, const Contact& c) { s.Destroy(*c.other); };
  });
  Scene& s = *Engine::Get().scene();
  // Handles rather than references, because the objects are gone after the run and a handle then
  // tests false.
  Handle<GameObject> target(s.Find("target"));
  Handle<GameObject> left(s.Find("left"));
  RunSteps(45);
  EXPECT_FALSE(target);
  EXPECT_FALSE(left);
  // Further steps show that the world runs on after the removals and keeps no body of the three
  // objects.
  RunSteps(5);
  EXPECT_EQ(world().bodyCount(), 0);
}

TEST_F(PhysicsTest, ColliderSwitchedOffInItsCallbackGetsNoMoreContactsThatStep) {
  // The bullet reaches two boxes in the same step; the boxes still hear of it.
  Load([](Scene& s) {
    // The upper box starts at y = 0.1 and the lower ends at -0.1, while the bullet reaches from
    // -0.2 to 0.2, so it overlaps both by 0.1 m and meets them together.
    MakeBox(s, "upper", {0, 0.6f, 0}, glm::vec3(1), false);
    MakeBox(s, "lower", {0, -0.6f, 0}, glm::vec3(1), false);
    GameObject& bullet = MakeBox(s, "bullet", {-2, 0, 0}, glm::vec3(0.4f), true, "bullet");
    bullet.Add<Mover>().velocity = {2, 0, 0};
    // Runs inside the first of the two contacts, so the second one is still to be delivered when
    // the collider goes off.
    Log(bullet).onContact = [](ContactLog& self, const Contact&) { self.gameObject().Get<Collider>()->SetEnabled(false); };
  });
  Scene& s = *Engine::Get().scene();
  RunSteps(60);
  EXPECT_EQ(Log(*s.Find("bullet")).seen.size(), 1u);
  EXPECT_EQ(Log(*s.Find("upper")).seen.size(), 1u);
  EXPECT_EQ(Log(*s.Find("lower")).seen.size(), 1u);
}

}  // namespace
}  // namespace vt::test
