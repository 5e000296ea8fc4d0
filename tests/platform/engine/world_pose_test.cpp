// An object keeps its world pose from the last read until something on its way to the
// root changes. Each case reads every pose (so all are kept), changes the hierarchy, and
// checks every pose against one worked out from scratch through the parents.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <utility>

#include "platform/engine/object.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"

namespace vt {
namespace {

// The world matrix as the product of the local ones, with no kept state.
glm::mat4 FromScratch(const GameObject& o) {
  glm::mat4 local = glm::translate(glm::mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                    glm::scale(glm::mat4(1), o.localScale());
  const GameObject* p = o.parent().get();
  return p ? FromScratch(*p) * local : local;
}

glm::quat RotationFromScratch(const GameObject& o) {
  const GameObject* p = o.parent().get();
  return p ? RotationFromScratch(*p) * o.localRotation() : o.localRotation();
}

// Lossy: the product of the local scales, as if no rotation came between them.
glm::vec3 ScaleFromScratch(const GameObject& o) {
  const GameObject* p = o.parent().get();
  return p ? ScaleFromScratch(*p) * o.localScale() : o.localScale();
}

void ExpectNear(glm::vec3 got, glm::vec3 want, const std::string& what) {
  EXPECT_NEAR(glm::length(got - want), 0, 1e-4f) << what << ": got (" << got.x << ", " << got.y << ", " << got.z
                                                 << "), want (" << want.x << ", " << want.y << ", " << want.z << ")";
}

void ExpectMatchesScratch(const GameObject& o) {
  const glm::mat4 m = FromScratch(o);
  ExpectNear(o.position(), glm::vec3(m[3]), o.name + " position");
  ExpectNear(o.rotation() * glm::vec3(1, 2, 3), RotationFromScratch(o) * glm::vec3(1, 2, 3), o.name + " rotation");
  ExpectNear(o.lossyScale(), ScaleFromScratch(o), o.name + " scale");
  for (int c = 0; c < 4; ++c) ExpectNear(glm::vec3(o.localToWorld()[c]), glm::vec3(m[c]), o.name + " matrix");
}

// root -> arm -> hand -> finger, and a second root `other`; poses away from identity.
struct Rig {
  Scene scene{"world pose"};
  GameObject* root;
  GameObject* arm;
  GameObject* hand;
  GameObject* finger;
  GameObject* other;
  Rig() {
    root = &scene.Create("root");
    arm = &scene.Create("arm", root);
    hand = &scene.Create("hand", arm);
    finger = &scene.Create("finger", hand);
    other = &scene.Create("other");
    root->SetLocalPosition({1, 2, 3});
    root->SetLocalEuler({0, 30, 0});
    arm->SetLocalPosition({0, 1, 0});
    arm->SetLocalScale({2, 2, 2});
    hand->SetLocalPosition({0.5f, 0, 0});
    hand->SetLocalEuler({45, 0, 10});
    finger->SetLocalPosition({0, 0, 0.25f});
    other->SetLocalPosition({-4, 0, 1});
    other->SetLocalEuler({0, 0, 90});
    other->SetLocalScale({3, 3, 3});  // uniform: worldStays can keep a whole subtree
  }
  std::vector<GameObject*> all() const { return {root, arm, hand, finger, other}; }
};

TEST(WorldPose, FollowsEveryChangeOnTheWayToTheRoot) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> change;
  };
  const Case cases[] = {
      {"parent moved after the child was read", [](Rig& r) { r.arm->SetLocalPosition({3, 0, -1}); }},
      {"root turned: the whole chain follows", [](Rig& r) { r.root->SetLocalEuler({10, 200, 0}); }},
      {"middle scaled", [](Rig& r) { r.hand->SetLocalScale({1, 0.5f, 4}); }},
      {"turned about its own axes", [](Rig& r) { r.arm->RotateSelf({0, 0, 33}); }},
      {"world position set under a moved parent",
       [](Rig& r) {
         r.arm->SetLocalPosition({0, 5, 0});
         r.finger->SetPosition({7, 8, 9});
         ExpectNear(r.finger->position(), {7, 8, 9}, "finger after SetPosition");
         r.arm->SetLocalPosition({0, 6, 0});  // the parent's inverse changed again
         r.finger->SetPosition({-1, 0, 2});
         ExpectNear(r.finger->position(), {-1, 0, 2}, "finger after the second SetPosition");
       }},
      {"world rotation set under a turned parent",
       [](Rig& r) {
         r.root->SetLocalEuler({0, 90, 0});
         r.hand->SetRotation(EulerToQuat({0, 0, 45}));
         ExpectNear(r.hand->rotation() * glm::vec3(1, 0, 0), EulerToQuat({0, 0, 45}) * glm::vec3(1, 0, 0),
                    "hand after SetRotation");
       }},
      {"reparented keeping the local transform", [](Rig& r) { r.hand->SetParent(r.other); }},
      {"reparented with worldStays",
       [](Rig& r) {
         const glm::vec3 before = r.hand->position();
         const glm::vec3 fingerBefore = r.finger->position();
         r.hand->SetParent(r.other, true);
         ExpectNear(r.hand->position(), before, "hand kept its world position");
         ExpectNear(r.finger->position(), fingerBefore, "its child kept its world position");
         r.other->SetLocalPosition({0, 0, 0});  // the new parent moves: the hand goes with it
       }},
      {"moved to the root with worldStays",
       [](Rig& r) {
         const glm::vec3 before = r.finger->position();
         r.finger->SetParent(nullptr, true);
         ExpectNear(r.finger->position(), before, "finger kept its world position");
         r.hand->SetLocalPosition({9, 9, 9});  // the old parent no longer moves it
       }},
      {"old parent moved after the reparent",
       [](Rig& r) {
         r.hand->SetParent(r.other);
         r.arm->SetLocalPosition({-5, -5, -5});
       }},
      {"two changes before one read", [](Rig& r) {
         r.root->SetLocalPosition({0, 0, 0});
         r.hand->SetLocalPosition({0, 0, 1});
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    for (GameObject* o : r.all()) ExpectMatchesScratch(*o);  // every pose read, so kept
    c.change(r);
    for (GameObject* o : r.all()) ExpectMatchesScratch(*o);
    for (GameObject* o : r.all()) ExpectMatchesScratch(*o);  // and read again, kept
  }
}

TEST(WorldPose, AChildOutlivingItsParentStandsOnItsOwn) {
  // A scene torn down in reverse creation order can destroy a parent made after its child.
  Scene scene("world pose");
  auto parent = std::make_unique<GameObject>(scene, "parent");
  GameObject& child = scene.Create("child");
  child.SetParent(parent.get());
  parent->SetLocalPosition({5, 0, 0});
  parent->SetLocalScale({2, 2, 2});
  child.SetLocalPosition({1, 0, 0});
  ExpectNear(child.position(), {7, 0, 0}, "under its parent");
  parent.reset();
  ExpectNear(child.position(), {1, 0, 0}, "once the parent is gone");
  ExpectNear(child.lossyScale(), {1, 1, 1}, "scale once the parent is gone");
}

TEST(WorldPose, ACameraProjectsThroughItsPoseAsItIsNow) {
  // A camera keeps its view from one projection to the next; every change must show.
  Scene scene("camera");
  GameObject& rig = scene.Create("rig");
  GameObject& eye = scene.Create("eye", &rig);
  Camera& cam = eye.Add<Camera>();
  eye.SetLocalPosition({0, 2, -10});
  const glm::vec3 point(1, 1, 3);
  auto fresh = [&] {  // the same pose and lens on a camera that never projected
    GameObject& o = scene.Create("fresh");
    o.SetPosition(eye.position());
    o.SetRotation(eye.rotation());
    Camera& c = o.Add<Camera>();
    c.fieldOfView = cam.fieldOfView;
    c.nearClip = cam.nearClip;
    c.farClip = cam.farClip;
    return std::pair(c.Project(point), c.CanvasUnitsPerWorldUnit(5));
  };
  const std::function<void()> changes[] = {
      [&] { eye.SetLocalPosition({3, 2, -10}); },
      [&] { rig.SetLocalEuler({0, 20, 0}); },
      [&] { eye.RotateSelf({5, 0, 0}); },
      [&] { cam.fieldOfView = 60; },
      [&] { cam.nearClip = 1; }};
  for (const auto& change : changes) {
    ASSERT_TRUE(cam.Project(point));
    ASSERT_GT(cam.CanvasUnitsPerWorldUnit(5), 0);
    change();
    const auto got = cam.Project(point);
    const auto [want, units] = fresh();
    ASSERT_TRUE(got && want);
    EXPECT_EQ(cam.CanvasUnitsPerWorldUnit(5), units);
    EXPECT_NEAR(got->canvas.x, want->canvas.x, 1e-3f);
    EXPECT_NEAR(got->canvas.y, want->canvas.y, 1e-3f);
    EXPECT_NEAR(got->depth, want->depth, 1e-4f);
  }
}

}  // namespace
}  // namespace vt
