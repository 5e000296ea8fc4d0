#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <set>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"
#include "platform/physics/shapes.h"

namespace vt {

using namespace physics;

namespace {

enum class Mode { Static, Kinematic, Dynamic };

// Bullet's default filter drops kinematic-kinematic and kinematic-static pairs; our
// movers are kinematic and must see walls and each other, so only static-static is off.
constexpr int kMovingGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kAllGroups = btBroadphaseProxy::AllFilter;

// Index and generation together, so the same index with another generation is another key: index
// 1, generation 2 gives 4294967298.
uint64_t SlotKey(SlotId s) { return (static_cast<uint64_t>(s.index) << 32) | s.generation; }

[[maybe_unused]] bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btTransform Pose(glm::vec3 p, glm::quat q) { return btTransform(ToBt(q), ToBt(p)); }

// Shortens the spin but keeps its axis: (0, 10, 0) under a limit of 7 becomes (0, 7, 0). A limit
// of zero or less means none.
void ClampSpin(btRigidBody& body, float limit) {
  const btVector3 w = body.getAngularVelocity();
  const btScalar speed = w.length();
  if (limit > 0 && speed > limit) body.setAngularVelocity(w * (limit / speed));
}

}  // namespace

namespace {
// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, written
// through when made (4.4 MB resident per world); a duel has a few dozen bodies. Past a
// pool's size Bullet takes more from the heap, so a busier scene still steps the same.
btDefaultCollisionConstructionInfo PoolsForADuel() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}
}  // namespace

struct PhysicsWorld::Impl {
  struct Body {
    uint64_t serial = 0;  // creation order, which fixes the dispatch order
    Handle<GameObject> object;
    // Components go only with their object: while `object` resolves, these are alive.
    GameObject* live = nullptr;  // `object` as of this step's start
    std::vector<Collider*> colliders;
    Rigidbody* rigidbody = nullptr;
    Mode mode = Mode::Static;
    bool trigger = false;
    bool inWorld = false;
    bool dead = false;
    ShapeKey key;
    std::unique_ptr<btCompoundShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btRigidBody> body;
    // The pose a dynamic body last wrote, to tell when game code moved the object.
    bool written = false;
    glm::vec3 writtenPosition{0};
    glm::quat writtenRotation{1, 0, 0, 0};
    uint64_t placedStamp = 0;  // the object's pose stamp when it was last placed
  };
  using PairKey = std::pair<uint64_t, uint64_t>;  // serials, smaller first
  struct Touch {
    Body* a = nullptr;
    Body* b = nullptr;
    glm::vec3 normal{0};  // from b towards a, at the deepest point
    float deepest = 0;
    glm::vec3 pointSum{0};
    int points = 0;
  };

  explicit Impl(Scene& s) : scene(s) { world.setGravity(ToBt(kGravity)); }
  // `bodies` is declared after `world` and so destroyed before it; removing the bodies here keeps
  // the world from holding pointers to freed ones.
  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
  }

  void Add(Collider& c);
  void Add(Rigidbody& rb);
  bool Sync(Body& b);
  bool SameShape(const Body& b, const GameObject& obj, bool scaleToo) const;
  void Leave(Body& b, Rigidbody* rb);
  void Rebuild(Body& b, const std::vector<Collider*>& active, glm::vec3 scale, ShapeKey key);
  void Join(Body& b, Mode mode, bool trigger, Rigidbody* rb);
  void PlaceAndPush(Body& b, Rigidbody* rb);
  void WriteBack();
  void ReportContacts();
  bool Receives(const Body& b) const;

  Scene& scene;
  btDefaultCollisionConfiguration config{PoolsForADuel()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<Body>> bodies;  // creation order
  std::map<uint64_t, Body*> byObject;
  uint64_t nextSerial = 1;
  std::set<PairKey> touching;  // pairs that touched at the end of the previous step
  bool stepping = false;
  std::vector<Collider*> scratchActive;
  ShapeKey scratchKey;
};

// The first collider of an object makes its record and looks up a Rigidbody that already exists;
// later colliders extend the same record. Bullet sees none of it until the next Sync.
void PhysicsWorld::Impl::Add(Collider& c) {
  GameObject& o = c.gameObject();
  auto [it, fresh] = byObject.try_emplace(SlotKey(o.id()), nullptr);
  if (fresh) {
    bodies.push_back(std::make_unique<Body>());
    it->second = bodies.back().get();
    it->second->serial = nextSerial++;
    it->second->object = Handle<GameObject>(o);
    it->second->rigidbody = o.Get<Rigidbody>();
  }
  it->second->colliders.push_back(&c);
}

// Covers a Rigidbody created after the first collider. Without a record there is nothing to do
// yet, and a record that has a Rigidbody keeps it.
void PhysicsWorld::Impl::Add(Rigidbody& rb) {
  if (auto it = byObject.find(SlotKey(rb.gameObject().id())); it != byObject.end() && !it->second->rigidbody)
    it->second->rigidbody = &rb;
}

// Unlike the brief removal in Sync, this forgets the body's pairs, so a touch after it is switched
// on again is reported as new.
void PhysicsWorld::Impl::Leave(Body& b, Rigidbody* rb) {
  if (!b.inWorld) return;  // nothing moved or touched it since it left
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
  std::erase_if(touching, [&](const PairKey& k) { return k.first == b.serial || k.second == b.serial; });
  if (rb) rb->velocity_ = rb->angularVelocity_ = glm::vec3(0);
}

// Returns false when the body's object is gone; its record is then dropped.
bool PhysicsWorld::Impl::Sync(Body& b) {
  GameObject* obj = b.live = b.object.get();
  if (!obj) {  // its components went with it
    Leave(b, nullptr);
    byObject.erase(SlotKey(b.object.slot()));
    return false;
  }
  Rigidbody* rb = b.rigidbody;
  // Most walls and resting movers, and bodies switched off that stay off (spare shells,
  // a turret still on its tank): nothing to tell Bullet. A mover that only moved is placed.
  if (b.inWorld) {
    const bool still = obj->poseStamp() == b.placedStamp;
    if (SameShape(b, *obj, !still)) {
      if (still) {
        if (rb) rb->pendingImpulse_ = rb->pendingTorque_ = glm::vec3(0);
      } else {
        PlaceAndPush(b, rb);
      }
      return true;
    }
  } else if (!Receives(b)) {
    if (rb) rb->pendingImpulse_ = rb->pendingTorque_ = glm::vec3(0);
    return true;
  }

  std::vector<Collider*>& active = scratchActive;
  active.clear();
  ShapeKey& key = scratchKey;  // kept between calls for its capacity
  key.numbers.clear();
  key.meshes.clear();
  bool allTriggers = true;
  if (obj->activeInHierarchy())
    for (Collider* c : b.colliders)
      if (c->enabled()) {
        active.push_back(c);
        AppendKey(key, *c);
        allTriggers = allTriggers && c->isTrigger;
      }
  if (active.empty()) {
    Leave(b, rb);
    if (rb) rb->pendingImpulse_ = rb->pendingTorque_ = glm::vec3(0);
    return true;
  }
  const glm::vec3 scale = obj->lossyScale();
  key.numbers.insert(key.numbers.end(), {scale.x, scale.y, scale.z});

  const Mode mode = !rb ? Mode::Static : rb->isKinematic ? Mode::Kinematic : Mode::Dynamic;
  const bool rebuild = !b.body || key != b.key;
  if (b.inWorld && (rebuild || mode != b.mode || allTriggers != b.trigger)) {
    world.removeRigidBody(b.body.get());  // keeps `touching`: the pair was not switched off
    b.inWorld = false;
  }
  if (rebuild) Rebuild(b, active, scale, key);
  if (!b.inWorld) Join(b, mode, allTriggers, rb);
  PlaceAndPush(b, rb);
  return true;
}

// A static or kinematic body in the world with the same colliders switched on, the same
// shape and the same kind of body. The scale is compared only when asked: an object that
// has not moved since it was placed has it too.
bool PhysicsWorld::Impl::SameShape(const Body& b, const GameObject& obj, bool scaleToo) const {
  if (!b.inWorld || b.mode == Mode::Dynamic || !obj.activeInHierarchy()) return false;
  const Rigidbody* rb = b.rigidbody;
  if ((!rb ? Mode::Static : rb->isKinematic ? Mode::Kinematic : Mode::Dynamic) != b.mode) return false;
  // The shape key, compared in place: the colliders switched on, then the scale.
  size_t at = 0, meshAt = 0;
  bool allTriggers = true;
  float numbers[kMaxKeyNumbers];
  for (const Collider* c : b.colliders) {
    if (!c->enabled()) continue;
    const Mesh* mesh = nullptr;
    const int n = KeyNumbers(*c, numbers, mesh);
    if (at + n > b.key.numbers.size() || !std::equal(numbers, numbers + n, b.key.numbers.begin() + at)) return false;
    at += n;
    if (c->shape == Collider::Shape::ConvexHull && (meshAt >= b.key.meshes.size() || b.key.meshes[meshAt++] != mesh))
      return false;
    allTriggers = allTriggers && c->isTrigger;
  }
  if (at == 0 || at + 3 != b.key.numbers.size() || meshAt != b.key.meshes.size() || allTriggers != b.trigger)
    return false;
  if (!scaleToo) return true;
  const glm::vec3 scale = obj.lossyScale();
  return scale.x == b.key.numbers[at] && scale.y == b.key.numbers[at + 1] && scale.z == b.key.numbers[at + 2];
}

// The key comes by copy, so moving it into the body leaves the caller's scratch key its capacity.
void PhysicsWorld::Impl::Rebuild(Body& b, const std::vector<Collider*>& active, glm::vec3 scale, ShapeKey key) {
  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(active.size()));
  std::vector<std::unique_ptr<btCollisionShape>> children;
  for (Collider* c : active) {
    children.push_back(BuildShape(*c, scale));
    // A center of (0, 1, 0) on an object scaled by 2 puts the child at (0, 2, 0).
    btTransform offset(btQuaternion::getIdentity(), ToBt(c->center * scale));
    compound->addChildShape(offset, children.back().get());
  }
  if (!b.body) {
    // No mass yet, since Join sets it, and no motion state, since PlaceAndPush and WriteBack copy
    // poses directly.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, compound.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    // Keeps addRigidBody from applying the world's gravity, so that useGravity decides in
    // PlaceAndPush.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  } else {
    // The old shapes are freed by the assignments below, once the body no longer points to them.
    b.body->setCollisionShape(compound.get());
  }
  b.shape = std::move(compound);
  b.children = std::move(children);
  b.key = std::move(key);
}

// Sets mass, flags and pose before Bullet takes the body in. Needs a shape from Rebuild and, for a
// dynamic body, a non-null rb.
void PhysicsWorld::Impl::Join(Body& b, Mode mode, bool trigger, Rigidbody* rb) {
  btRigidBody& body = *b.body;
  if (mode == Mode::Dynamic) {
    float mass = rb->mass;
    // Bullet takes a massless body for an immovable one. The negated test catches NaN as well.
    if (!(mass > 0)) {
      Logf("physics: rigid body on '{}' has mass {}; using 1", b.live->name, mass);
      mass = 1;
    }
    btVector3 inertia(0, 0, 0);
    b.shape->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
  } else {
    body.setMassProps(0, btVector3(0, 0, 0));
  }
  // After setMassProps, which marks every massless body static (kinematic ones too).
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                           btCollisionObject::CF_KINEMATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (mode == Mode::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (mode == Mode::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);
  // Velocities survive only when the body was already stepped as dynamic and stays so, as after a
  // change of scale; WriteBack sets `written` for dynamic bodies alone.
  if (mode != b.mode || !b.written) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  }
  // Joining takes the object's pose as it is, without a jump Bullet would read as speed.
  const btTransform pose = Pose(b.live->position(), b.live->rotation());
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  // Has to follow the new pose, because inertia in world space depends on the rotation.
  body.updateInertiaTensor();
  // A sleeping kinematic body would no longer get its speed from its movement, so it is kept
  // awake. Forced, because setActivationState does not leave DISABLE_DEACTIVATION when a body
  // turns dynamic.
  body.forceActivationState(mode == Mode::Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.setDeactivationTime(0);
  const bool isStatic = mode == Mode::Static;
  // The XOR takes the static bit out of the mask, which is what drops static-static pairs.
  world.addRigidBody(&body, isStatic ? kStaticGroup : kMovingGroup, isStatic ? kAllGroups ^ kStaticGroup : kAllGroups);
  b.mode = mode;
  b.trigger = trigger;
  b.inWorld = true;
  // Cleared only now, since the velocity test above reads it; PlaceAndPush then takes the object's
  // pose in any case.
  b.written = false;
}

void PhysicsWorld::Impl::PlaceAndPush(Body& b, Rigidbody* rb) {
  btRigidBody& body = *b.body;
  const glm::vec3 p = b.live->position();
  const glm::quat q = b.live->rotation();
  assert(Finite(p) && "physics: an object with a collider has a non-finite position");
  if (b.mode != Mode::Dynamic) {
    body.setWorldTransform(Pose(p, q));
    b.placedStamp = b.live->poseStamp();
  } else if (!b.written || p != b.writtenPosition || q != b.writtenRotation) {
    const btTransform pose = Pose(p, q);  // game code moved it: a teleport
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.updateInertiaTensor();
    body.activate(true);
  }
  if (!rb) return;
  if (b.mode == Mode::Dynamic) {
    body.setGravity(rb->useGravity ? ToBt(kGravity) : btVector3(0, 0, 0));
    body.setDamping(std::clamp(rb->linearDamping, 0.0f, 1.0f), std::clamp(rb->angularDamping, 0.0f, 1.0f));
    if (rb->pendingImpulse_ != glm::vec3(0)) body.applyCentralImpulse(ToBt(rb->pendingImpulse_));
    if (rb->pendingTorque_ != glm::vec3(0)) body.applyTorqueImpulse(ToBt(q * rb->pendingTorque_));
    if (rb->pendingImpulse_ != glm::vec3(0) || rb->pendingTorque_ != glm::vec3(0)) body.activate(true);
    ClampSpin(body, rb->maxAngularVelocity);
  }
  rb->pendingImpulse_ = rb->pendingTorque_ = glm::vec3(0);
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& bp : bodies) {
    Body& b = *bp;
    if (!b.inWorld) continue;
    Rigidbody* rb = b.rigidbody;
    if (b.mode == Mode::Dynamic) {
      // Contacts in the step may have spun the body past the limit again.
      if (rb) ClampSpin(*b.body, rb->maxAngularVelocity);
      const btTransform& t = b.body->getWorldTransform();
      b.live->SetPosition(ToGlm(t.getOrigin()));
      b.live->SetRotation(ToGlm(t.getRotation()));
      // Read back from the object, because the way through its local pose can round the values;
      // comparing with Bullet's own would then look like a move by game code.
      b.writtenPosition = b.live->position();
      b.writtenRotation = b.live->rotation();
      b.written = true;
    }
    if (rb) {
      rb->velocity_ = ToGlm(b.body->getLinearVelocity());
      rb->angularVelocity_ = ToGlm(b.body->getAngularVelocity());
    }
  }
}

// Asked just before each dispatch, because an earlier callback, even the other one of the same
// pair, may have changed the answer.
bool PhysicsWorld::Impl::Receives(const Body& b) const {
  const GameObject* o = b.object.get();
  if (!o || !o->activeInHierarchy()) return false;
  for (const Collider* c : b.colliders)
    if (c->enabled()) return true;
  return false;
}

void PhysicsWorld::Impl::ReportContacts() {
  // Collect first: callbacks run only after Bullet's manifold list has been read.
  std::map<PairKey, Touch> now;
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    auto* a = static_cast<Body*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<Body*>(m->getBody1()->getUserPointer());
    // The smaller serial goes first, so a pair has one key whichever way round Bullet stores it.
    const bool swap = a->serial > b->serial;
    if (swap) std::swap(a, b);
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      const float d = pt.getDistance();
      // Bullet also keeps points that are still apart: a gap of 0.008 counts as touching, one of
      // 0.02 does not.
      if (d > kTouchDistance) continue;
      Touch& t = now[{a->serial, b->serial}];
      const glm::vec3 n = ToGlm(pt.m_normalWorldOnB);  // from body1 towards body0
      // Overlap is a negative distance, so the smallest is the deepest: -0.02 replaces -0.01.
      if (t.points == 0 || d < t.deepest) {
        // After a swap `a` is Bullet's body1, so the normal is turned to keep pointing at `a`.
        t.normal = swap ? -n : n;
        t.deepest = d;
      }
      t.a = a;
      t.b = b;
      t.pointSum += (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f;
      ++t.points;
    }
  }
  // Filled in map order, by smaller serial and then larger: (1, 3) comes before (2, 3).
  std::vector<Touch> entered;
  for (auto& [key, t] : now)
    if (!touching.contains(key)) entered.push_back(t);
  // Replaced as a whole, so a pair that has parted drops out and is reported when it touches
  // again.
  touching.clear();
  for (auto& [key, t] : now) touching.insert(key);

  // Bodies are only dropped at the next step's start, so a, b stay valid even if a
  // callback destroys their objects or switches their colliders off.
  for (const Touch& t : entered) {
    const glm::vec3 point = t.pointSum / static_cast<float>(t.points);
    const glm::vec3 n = glm::normalize(t.normal);
    if (Receives(*t.a)) scene.DispatchContact(*t.a->object, Contact{t.b->object, n, point});
    if (Receives(*t.b)) scene.DispatchContact(*t.b->object, Contact{t.a->object, -n, point});
  }
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider& collider) { impl_->Add(collider); }

void PhysicsWorld::Add(Rigidbody& rigidbody) { impl_->Add(rigidbody); }

int PhysicsWorld::bodyCount() const {
  return static_cast<int>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                        [](const auto& b) { return b->inWorld; }));
}

void PhysicsWorld::PhysicsStep(double dt) {
  Impl& w = *impl_;
  assert(!w.stepping && "PhysicsWorld::PhysicsStep called from inside a contact callback");
  w.stepping = true;
  for (auto& b : w.bodies) b->dead = !w.Sync(*b);
  // Sync has already taken these out of Bullet's world and byObject, so neither keeps a pointer to
  // them.
  std::erase_if(w.bodies, [](const auto& b) { return b->dead; });
  w.world.stepSimulation(static_cast<btScalar>(dt), 0);  // 0 substeps: exactly one step of dt
  w.WriteBack();
  w.ReportContacts();
  w.stepping = false;
}

}  // namespace vt
