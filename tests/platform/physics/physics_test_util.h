#pragma once
// A scene run through the real engine loop, with objects that move by position and
// record their contacts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"

namespace vt::test {

struct SeenContact {
  int64_t step;
  Contact contact;
};

class ContactLog : public Component {
  VT_COMPONENT(ContactLog)
 public:
  std::vector<SeenContact> seen;
  std::function<void(ContactLog&, const Contact&)> onContact;
  void OnContact(const Contact& c) override {
    seen.push_back({Engine::Get().time().physicsSteps, c});
    if (onContact) onContact(*this, c);
  }
};

// Moves its object by setting the position in every physics step, as the game's movers do.
class Mover : public Component {
  VT_COMPONENT(Mover)
 public:
  glm::vec3 velocity{0};
  void OnPhysics() override {
    GameObject& o = gameObject();
    o.SetPosition(o.position() + velocity * 0.02f);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    Engine& e = Engine::Get();
    e.UnloadScene();
    e.ResetTime();
    e.SetFixedFrames(true);
  }
  void TearDown() override { Engine::Get().UnloadScene(); }

  Scene& Load(SceneBuilder build) {
    Engine& e = Engine::Get();
    e.RegisterScene("physics-test", std::move(build));
    e.LoadScene("physics-test");
    return *e.scene();
  }
  // Whole frames until `n` more physics steps have run (a 1/60 s frame runs at most one).
  void RunSteps(int n) {
    Engine& e = Engine::Get();
    const int64_t target = e.time().physicsSteps + n;
    while (e.time().physicsSteps < target) e.Frame();
  }
  int64_t step() const { return Engine::Get().time().physicsSteps; }
  PhysicsWorld& world() { return Engine::Get().scene()->System<PhysicsWorld>(); }
};

// An object with a box collider and a contact log; kinematic when `kinematic`, else static.
inline GameObject& MakeBox(Scene& s, std::string name, glm::vec3 pos, glm::vec3 size, bool kinematic,
                           std::string tag = "") {
  GameObject& o = s.Create(std::move(name));
  o.tag = std::move(tag);
  o.SetLocalPosition(pos);
  o.Add<Collider>().size = size;
  if (kinematic) o.Add<Rigidbody>();
  o.Add<ContactLog>();
  return o;
}

inline ContactLog& Log(GameObject& o) { return *o.Get<ContactLog>(); }

inline void ExpectNear(glm::vec3 got, glm::vec3 want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace vt::test
