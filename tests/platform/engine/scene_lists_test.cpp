// The scene keeps what its frame loop needs (due first-frame steps, the components that
// take each step, per-type lists, the hierarchy's active flag) instead of scanning for it;
// these pin that what it keeps matches what a scan would find.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

using test::Frames;
using test::Probe;
using test::StartScene;

// Switches objects on in its own first-frame step.
struct Waker : Probe {
  std::vector<Handle<GameObject>> wake;
  void OnStart() override {
    Probe::OnStart();
    for (auto& h : wake) h->SetActive(true);
  }
};

// Takes no step at all but its first.
struct Quiet : Component {
  VT_COMPONENT(Quiet)
 public:
  std::vector<std::string>* log = nullptr;
  void OnStart() override { log->push_back("quiet:start"); }
};

Probe& AddProbe(Scene& s, const char* tag, std::vector<std::string>& log, bool active, GameObject* parent = nullptr) {
  GameObject& o = s.Create(tag, parent);
  o.SetActive(active);
  Probe& p = o.Add<Probe>();
  p.tag = tag;
  p.log = &log;
  return p;
}

// The steps but the physics ones, which come and go with the frame's game time.
std::vector<std::string> NoPhysics(std::vector<std::string> steps) {
  std::erase_if(steps, [](const std::string& s) { return s.ends_with(":physics"); });
  return steps;
}

TEST(SceneLists, FirstFrameStepsRunInCreationOrderWhateverTheOrderObjectsSwitchOn) {
  std::vector<std::string> steps;
  Handle<GameObject> a, b, c;
  Scene& s = StartScene([&](Scene& sc) {
    a = Handle<GameObject>(AddProbe(sc, "a", steps, false).gameObject());
    b = Handle<GameObject>(AddProbe(sc, "b", steps, false).gameObject());
    c = Handle<GameObject>(AddProbe(sc, "c", steps, false).gameObject());
  });
  c->SetActive(true);
  a->SetActive(true);
  b->SetActive(true);
  b->SetActive(false);  // due, then not: no first frame for b
  steps.clear();
  Frames(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"a:start", "c:start", "a:frame", "c:frame"}));
  b->SetActive(true);
  steps.clear();
  Frames(1);
  EXPECT_EQ(NoPhysics(steps), (std::vector<std::string>{"b:start", "a:frame", "b:frame", "c:frame"}));
  // Made after the others and active at once: starts at the next pass, last in each list.
  steps.clear();
  AddProbe(s, "d", steps, true);
  Frames(1);
  EXPECT_EQ(NoPhysics(steps), (std::vector<std::string>{"d:start", "a:frame", "b:frame", "c:frame", "d:frame"}));
}

TEST(SceneLists, ComponentSwitchedOnBehindTheStartPassWaitsForTheNextPass) {
  // y's first-frame step switches on x (made before y: the pass has gone by) and z (made
  // after: still ahead). Frame 0 has no physics step; its second pass starts x.
  std::vector<std::string> steps;
  StartScene(
      [&](Scene& sc) {
        Probe& x = AddProbe(sc, "x", steps, false);
        GameObject& yo = sc.Create("y");
        Waker& y = yo.Add<Waker>();
        y.tag = yo.name;
        y.log = &steps;
        Probe& z = AddProbe(sc, "z", steps, false);
        y.wake = {Handle<GameObject>(x.gameObject()), Handle<GameObject>(z.gameObject())};
      },
      false);
  steps.clear();
  Engine::Get().trace = [&](const char* step) {
    if (std::string(step) == "start") steps.push_back("pass");
  };
  Frames(1);
  Engine::Get().trace = nullptr;
  EXPECT_EQ(steps, (std::vector<std::string>{"pass", "y:start", "z:start", "pass", "x:start", "x:frame", "y:frame",
                                             "z:frame"}));
}

TEST(SceneLists, ActiveInHierarchyFollowsFlagsAndParentsThroughEveryChange) {
  std::vector<std::string> steps;
  Handle<GameObject> root, mid, leaf, other;
  StartScene([&](Scene& sc) {
    root = Handle<GameObject>(sc.Create("root"));
    mid = Handle<GameObject>(sc.Create("mid", root.get()));
    leaf = Handle<GameObject>(AddProbe(sc, "leaf", steps, true, mid.get()).gameObject());
    other = Handle<GameObject>(sc.Create("other"));
  });
  // What a walk to the root says, for comparison with the kept flag.
  auto walked = [](const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent().get())
      if (!p->activeSelf()) return false;
    return true;
  };
  struct Move {
    const char* what;
    std::function<void()> apply;
    bool leafActive;
  };
  const std::vector<Move> moves = {
      {"root off", [&] { root->SetActive(false); }, false},
      {"mid off under an inactive root", [&] { mid->SetActive(false); }, false},
      {"root on, mid still off", [&] { root->SetActive(true); }, false},
      {"mid on", [&] { mid->SetActive(true); }, true},
      {"other off", [&] { other->SetActive(false); }, true},
      {"mid under the inactive other", [&] { mid->SetParent(other.get()); }, false},
      {"other on", [&] { other->SetActive(true); }, true},
      {"leaf to the top, other off", [&] { leaf->SetParent(nullptr), other->SetActive(false); }, true},
      {"leaf under the inactive mid", [&] { leaf->SetParent(mid.get()); }, false},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    m.apply();
    for (const auto* h : {&root, &mid, &leaf, &other}) EXPECT_EQ((*h)->activeInHierarchy(), walked(**h)) << (*h)->name;
    steps.clear();
    Frames(1);
    EXPECT_EQ(leaf->activeInHierarchy(), m.leafActive);
    EXPECT_EQ(NoPhysics(steps), m.leafActive ? std::vector<std::string>{"leaf:frame"} : std::vector<std::string>{});
  }
}

TEST(SceneLists, StepListsDropComponentsThatTakeNoStepAndEnablingLateStarts) {
  std::vector<std::string> steps;
  Probe* late = nullptr;
  StartScene([&](Scene& sc) {
    AddProbe(sc, "a", steps, true);
    sc.Create("q").Add<Quiet>().log = &steps;
    late = &AddProbe(sc, "late", steps, true);
    late->SetEnabled(false);
    AddProbe(sc, "b", steps, true);
  });
  Frames(2);
  steps.clear();
  Frames(2);  // frames 3 and 4, one physics step each
  EXPECT_EQ(steps, (std::vector<std::string>{"a:physics", "b:physics", "a:frame", "b:frame", "a:physics", "b:physics",
                                             "a:frame", "b:frame"}));
  late->SetEnabled(true);
  steps.clear();
  Frames(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"late:start", "a:physics", "late:physics", "b:physics", "a:frame",
                                             "late:frame", "b:frame"}));
}

struct Special : Probe {};

TEST(SceneLists, AllFindsEveryComponentOfAType) {
  std::vector<std::string> steps;
  Handle<GameObject> doomed;
  Scene& s = StartScene([&](Scene& sc) {
    AddProbe(sc, "p1", steps, false);
    doomed = Handle<GameObject>(sc.Create("s1"));
    doomed->Add<Special>().tag = "s1";
    AddProbe(sc, "p2", steps, true, doomed.get());  // a child goes with its parent
  });
  auto tags = [&] {
    std::vector<std::string> out;
    for (Probe* p : s.All<Probe>()) out.push_back(p->tag);
    return out;
  };
  EXPECT_EQ(tags(), (std::vector<std::string>{"p1", "s1", "p2"})) << "inactive ones and derived types too";
  EXPECT_EQ(s.All<Special>().size(), 1u);
  s.Create("s2").Add<Special>().tag = "s2";
  EXPECT_EQ(tags(), (std::vector<std::string>{"p1", "s1", "p2", "s2"}));
  // Get tells a derived type from its base by the component's own type.
  GameObject& p1 = *s.Find("p1");
  EXPECT_EQ(p1.Get<Special>(), nullptr) << "a Probe is no Special";
  EXPECT_EQ(doomed->Get<Probe>(), doomed->Get<Special>()) << "a Special is a Probe";
  EXPECT_NE(p1.Get<Probe>(), nullptr);
  EXPECT_EQ(p1.Get<Quiet>(), nullptr);
  const uint64_t before = s.version();
  s.Destroy(*doomed);
  Frames(1);
  EXPECT_NE(s.version(), before);
  EXPECT_EQ(tags(), (std::vector<std::string>{"p1", "s2"}));
  ASSERT_EQ(s.All<Special>().size(), 1u);
  EXPECT_EQ(s.All<Special>()[0]->tag, "s2");
  EXPECT_TRUE(s.All<Quiet>().empty());
}

TEST(SceneLists, DestroyingFewOrManyInOneSlotLeavesWhatAScanWouldFind) {
  struct Case {
    const char* name;
    std::vector<int> doomed;  // indices of the objects made, destroyed in this order
  };
  const Case cases[] = {{"one", {5}},
                        {"a few, out of order", {9, 2, 14}},
                        {"a parent and, queued too, its child", {3, 4}},
                        {"many at once", {0, 1, 2, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps;
    std::vector<Handle<GameObject>> made;
    Scene& s = StartScene([&](Scene& sc) {
      for (int i = 0; i < 26; ++i) {
        const std::string tag = "o" + std::to_string(i);
        // Every fourth object is a child of the one before it, made after it.
        GameObject* parent = i % 4 == 0 && i > 0 ? made.back().get() : nullptr;
        Probe& p = AddProbe(sc, tag.c_str(), steps, true, parent);
        if (i % 3 == 0) p.gameObject().Add<Special>().tag = tag + "s";
        made.emplace_back(p.gameObject());
      }
    });
    std::set<int> gone(c.doomed.begin(), c.doomed.end());
    for (int i : c.doomed) s.Destroy(*made[i]);
    for (int i = 4; i < 26; i += 4)  // a child goes with its parent
      if (gone.contains(i - 1)) gone.insert(i);
    Frames(1);  // the destruction slot ends this frame
    steps.clear();
    Frames(1);
    std::vector<std::string> objects, components, all, framed, wantObjects, wantAll, wantFramed;
    for (int i = 0; i < 26; ++i) {
      EXPECT_EQ(static_cast<bool>(made[i]), !gone.contains(i)) << "o" << i;
      if (gone.contains(i)) continue;
      const std::string tag = "o" + std::to_string(i);
      wantObjects.push_back(tag);
      wantAll.push_back(tag);
      wantFramed.push_back(tag + ":frame");
      if (i % 3 == 0) wantAll.push_back(tag + "s");
    }
    for (const auto& o : s.objects()) objects.push_back(o->name);
    for (const auto& h : s.components()) {
      ASSERT_TRUE(h) << "a destroyed component left in the scene's list";
      components.push_back(static_cast<Probe*>(h.get())->tag);
    }
    for (Probe* p : s.All<Probe>()) all.push_back(p->tag);
    for (const std::string& step : NoPhysics(steps))
      if (step.ends_with(":frame") && !step.ends_with("s:frame")) framed.push_back(step);  // Probes only
    EXPECT_EQ(objects, wantObjects);
    EXPECT_EQ(components, wantAll) << "in creation order";
    EXPECT_EQ(all, wantAll);
    EXPECT_EQ(framed, wantFramed);
  }
}

// One component type of many, told apart by its number.
template <int N>
struct Numbered : Component {
  VT_COMPONENT(Numbered)
};

template <int... N>
void AddNumbered(GameObject& o, std::integer_sequence<int, N...>) {
  (o.Add<Numbered<N>>(), ...);
}

template <int... N>
bool EachFindsItsOwn(const Scene& s, std::integer_sequence<int, N...>) {
  return ((s.All<Numbered<N>>().size() == 1 && s.All<Numbered<N>>().front() == s.Find("many")->Get<Numbered<N>>()) &&
          ...);
}

// More types than the lookup's table has places, so some share one: each type's list is
// still its own, asked in any order and again.
TEST(SceneLists, EveryTypeFindsItsOwnListAmongMany) {
  using Many = std::make_integer_sequence<int, 80>;
  Scene& s = StartScene([](Scene& s) { AddNumbered(s.Create("many"), Many{}); });
  EXPECT_TRUE(EachFindsItsOwn(s, Many{}));
  EXPECT_TRUE(EachFindsItsOwn(s, Many{}));
  EXPECT_TRUE(EachFindsItsOwn(s, std::integer_sequence<int, 79, 3, 64, 0, 17, 41, 66, 2>{}));
  Engine::Get().UnloadScene();
}

}  // namespace
}  // namespace vt
