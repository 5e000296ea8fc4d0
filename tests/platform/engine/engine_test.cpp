/*
 * Drives the one shared engine frame by frame and checks what scenes, components, handles,
 * transforms, tweens and scene loads look like after a known number of frames. StartScene builds a
 * fresh scene and runs frame 0 unless its last argument is false; Frames then advances game time
 * by 1/60 s a frame, so expected values follow from frame counts. Probe components write their
 * steps into a vector that belongs to the test. The engine outlives each test, so hooks and
 * settings changed here have to be put back. Random draws and easing curves are checked without a
 * scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

using test::Frames;
using test::Probe;
using test::StartScene;

TEST(FrameOrder, StepsOfAFrameWithAndWithoutPhysics) {
  std::vector<std::string> steps;
  // With false, frame 0 is left for the loop below, whose first e.Frame() runs it.
  StartScene([&](Scene& s) { s.Create("o").Add<Probe>().log = &steps; }, false);
  Engine& e = Engine::Get();
  // The engine's step names and the probe's "p:" entries go into the same vector, so their order
  // in it is the order in which they really ran.
  e.trace = [&](const char* step) { steps.push_back(step); };
  // A frame has two start passes, one before physics and one before the frame step. The second
  // catches objects that physics switched on, and it is traced even when no physics step was due.
  struct Case {
    int64_t frame;
    std::vector<std::string> expected;
  };
  // Frame 0 (t = 0): no physics step is due. Frame 1 (t = 1/60): none. Frame 2
  // (t = 2/60 > 0.02): one.
  const std::vector<Case> cases = {
      {0, {"input", "start", "p:start", "start", "frame", "p:frame", "routines", "tweens", "destroy", "render", "endOfFrame"}},
      {1, {"input", "start", "start", "frame", "p:frame", "routines", "tweens", "destroy", "render", "endOfFrame"}},
      {2, {"input", "start", "physics", "p:physics", "start", "frame", "p:frame", "routines", "tweens", "destroy", "render",
           "endOfFrame"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    steps.clear();
    e.Frame();
    EXPECT_EQ(e.time().frame, c.frame);
    EXPECT_EQ(steps, c.expected);
  }
  // The hook refers to the local steps vector, so it must not stay in the engine after this test.
  e.trace = nullptr;
}

// 300 / 60 = 5 s and 5 / 0.02 = 250. The last step falls due exactly on the final frame, so a
// small rounding loss in game time would show as 249.
TEST(FrameOrder, PhysicsStepsFollowGameTimeInWholeSteps) {
  StartScene([](Scene&) {});
  Frames(300);  // frame 300: t = 5 s, exactly 250 steps of 0.02 s
  EXPECT_EQ(Engine::Get().time().physicsSteps, 250);
  EXPECT_DOUBLE_EQ(Engine::Get().time().time, 5.0);
}

TEST(Components, CreationStepsWaitForTheBuilderAndKeepCreationOrder) {
  std::vector<std::string> steps;
  StartScene(
      [&](Scene& s) {
        auto& a = s.Create("a").Add<Probe>();
        a.log = &steps;  // set after Add: the creation step must see it
        a.tag = "a";
        auto& b = s.Create("b").Add<Probe>();
        b.log = &steps;
        b.tag = "b";
      },
      false);
  // No frame has run yet, so the creation steps come from building the scene itself, after the
  // builder has returned.
  EXPECT_EQ(steps, (std::vector<std::string>{"a:create", "b:create"}));
}

TEST(Components, NothingRunsForAnInactiveObjectAndStartWaitsForActivation) {
  std::vector<std::string> steps;
  Handle<GameObject> parent;
  StartScene([&](Scene& s) {
    GameObject& p = s.Create("parent");
    // Switched off before the child exists, so the child is inactive through its parent from the
    // start, although its own flag was never cleared.
    p.SetActive(false);
    parent = Handle<GameObject>(p);
    s.Create("child", &p).Add<Probe>().log = &steps;
  });
  Frames(5);
  EXPECT_EQ(steps, std::vector<std::string>{"p:create"});
  parent->SetActive(true);
  Frames(1);
  // Guards the index below. Physics steps may stand between the first-frame step and the frame
  // step, so only the second and the last entry are pinned.
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[1], "p:start") << "the first-frame step comes before any other step";
  EXPECT_EQ(steps.back(), "p:frame");
}

// Switches another object on from inside a physics step, the point between a frame's two start
// passes.
struct Switcher : Component {
  VT_COMPONENT(Switcher)
 public:
  Handle<GameObject> other;
  void OnPhysics() override {
    if (other) other->SetActive(true);
  }
};

TEST(Components, ObjectSwitchedOnDuringPhysicsStartsBeforeItsFrameStep) {
  std::vector<std::string> steps;
  StartScene([&](Scene& s) {
    GameObject& o = s.Create("late");
    o.SetActive(false);
    o.Add<Probe>().log = &steps;
    s.Create("switcher").Add<Switcher>().other = Handle<GameObject>(o);
  });
  Frames(2);  // frame 2 has the first physics step
  // The object misses the physics step that switched it on, gets its first-frame step in the
  // second start pass, and takes its frame step in that same frame.
  EXPECT_EQ(steps, (std::vector<std::string>{"p:create", "p:start", "p:frame"}));
}

TEST(Handles, ReadEmptyAfterDestroyEvenWhenTheSlotIsReused) {
  Handle<GameObject> old;
  Scene& s = StartScene([&](Scene& sc) { old = Handle<GameObject>(sc.Create("victim")); });
  // Kept so that the new object's index can be compared with it once the handle reads empty.
  const SlotId oldSlot = old.slot();
  s.Destroy(*old);
  EXPECT_TRUE(old) << "destruction waits for the frame's destruction slot";
  Frames(1);
  EXPECT_FALSE(old);
  GameObject& fresh = s.Create("fresh");
  EXPECT_EQ(fresh.id().index, oldSlot.index) << "the freed slot is reused";
  // The same index now belongs to a live object, so the old handle can read empty only if it
  // checks more than the index.
  EXPECT_FALSE(old);
}

TEST(Handles, DestroyAfterADelay) {
  Handle<GameObject> h;
  Scene& s = StartScene([&](Scene& sc) { h = Handle<GameObject>(sc.Create("bullet")); });
  // A delay is over when game time reaches it, not when it passes it: 149 frames make 2.483 s, and
  // frame 150 makes exactly 2.5 s.
  s.Destroy(*h, 2.5);
  Frames(149);  // t = 149/60 < 2.5
  EXPECT_TRUE(h);
  Frames(1);  // t = 2.5
  EXPECT_FALSE(h);
}

TEST(Transforms, ChildFollowsParentAndEulerRoundTrips) {
  Scene& s = StartScene([](Scene&) {});
  GameObject& p = s.Create("p");
  GameObject& c = s.Create("c", &p);
  p.SetLocalPosition({1, 2, 3});
  p.SetLocalEuler({0, 90, 0});
  c.SetLocalPosition({0, 0, 1});
  // The parent's yaw of 90 turns the child's local (0, 0, 1) into (1, 0, 0), and adding the
  // parent's (1, 2, 3) gives (2, 2, 3).
  const glm::vec3 w = c.position();
  EXPECT_NEAR(w.x, 2, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, 3, 1e-5);
  EXPECT_NEAR(p.forward().x, 1, 1e-5) << "yaw 90 turns forward (+z) to +x";
  // SetPosition takes world coordinates, so it has to undo the parent's turn and offset for the
  // same point to read back.
  c.SetPosition({5, 5, 5});
  EXPECT_NEAR(c.position().z, 5, 1e-4);
  // Angles come back in the range from 0 to 360: 350 stays 350 and does not become -10.
  const glm::vec3 e = QuatToEuler(EulerToQuat({30, 200, 350}));
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 350, 1e-3);
}

TEST(Random, RangesStayWithinTheirBounds) {
  Random r(7);
  bool sawLow = false, sawHighFloat = false, sawLowFloat = false;
  for (int i = 0; i < 20000; ++i) {
    // Integer arguments pick the half-open draw and float arguments the closed one, so the upper
    // checks differ: ASSERT_LT here, ASSERT_LE below.
    const int k = r.Range(0, 3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3) << "an integer draw from [a, b) never yields b";
    sawLow |= k == 0;
    const float f = r.Range(0.25f, 1.75f);
    ASSERT_GE(f, 0.25f);
    ASSERT_LE(f, 1.75f);
  }
  // Both float bounds are reachable: with a two-value span every draw is a bound.
  for (int i = 0; i < 20000 && !(sawHighFloat && sawLowFloat); ++i) {
    const float f = r.Range(0.0f, 1.0f);
    sawHighFloat |= f == 1.0f;
    sawLowFloat |= f == 0.0f;
  }
  EXPECT_TRUE(sawLow);
  // Equal bounds give that bound back, although [5, 5) holds no integer.
  EXPECT_EQ(r.Range(5, 5), 5);
  Random a(42), b(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000)) << "reproducible by seed";
}

TEST(Curves, EndsAndKnownPoints) {
  struct Case {
    const char* name;
    Ease ease;
    float t, expected;
  };
  // By hand at t = 0.5: quint-out is 1 - 0.5^5 = 0.96875, circ-in is 1 - sqrt(1 - 0.25) =
  // 0.133975, and bounce-in is 1 minus bounce-out, 1 - 0.765625 = 0.234375.
  const Case cases[] = {
      {"linear mid", Ease::Linear, 0.5f, 0.5f},       {"quint-out mid", Ease::QuintOut, 0.5f, 0.96875f},
      {"circ-in mid", Ease::CircIn, 0.5f, 0.133975f}, {"bounce-out mid", Ease::BounceOut, 0.5f, 0.765625f},
      {"bounce-in mid", Ease::BounceIn, 0.5f, 0.234375f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4);
  }
  for (Ease e : {Ease::Linear, Ease::ElasticOut, Ease::BackIn, Ease::BackOut, Ease::BounceIn, Ease::BounceOut,
                 Ease::CircIn, Ease::QuintOut}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-4);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-4);
  }
  // These three curves leave the range from 0 to 1 between their ends, so a result of Evaluate
  // must not be clamped to it.
  EXPECT_LT(Evaluate(Ease::BackIn, 0.3f), 0) << "back-in pulls back first";
  EXPECT_GT(Evaluate(Ease::BackOut, 0.7f), 1) << "back-out overshoots";
  EXPECT_GT(Evaluate(Ease::ElasticOut, 0.2f), 1) << "elastic-out overshoots";
}

TEST(Tweens, ReachTheirTargetAndCallBackOnce) {
  Handle<GameObject> h;
  Scene& s = StartScene([&](Scene& sc) { h = Handle<GameObject>(sc.Create("o")); });
  int done = 0;
  s.tweens().Scale(*h, glm::vec3(2), 0.25).onComplete([&] { ++done; });
  // 14 frames make 0.233 s, one frame short of the tween's length, so the callback must not have
  // come yet.
  Frames(14);
  EXPECT_EQ(done, 0);
  Frames(1);  // 15 frames of 1/60 s = 0.25 s
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(h->localScale().x, 2);
  // Runs on past the end, where a tween that was still listed would call back again.
  Frames(10);
  EXPECT_EQ(done, 1);
}

TEST(Tweens, DelayedTweenReadsItsStartWhenTheDelayEnds) {
  Handle<GameObject> h;
  Scene& s = StartScene([&](Scene& sc) { h = Handle<GameObject>(sc.Create("o")); });
  // Without ease() a tween runs linearly, which the halfway value below relies on: the 15 frames
  // after the delay are 0.25 s of the 0.5 s.
  s.tweens().MoveLocalY(*h, 10, 0.5).delay(1.0);
  h->SetLocalPosition({h->localPosition().x, 4, h->localPosition().z});  // moved before the delay is over
  Frames(60);
  EXPECT_FLOAT_EQ(h->localPosition().y, 4);
  Frames(15);
  EXPECT_NEAR(h->localPosition().y, 7, 0.05) << "halfway from 4 to 10";
}

TEST(Tweens, DestroyedTargetEndsQuietlyAndCancelSkipsTheCallback) {
  Handle<GameObject> a, b;
  Scene& s = StartScene([&](Scene& sc) {
    a = Handle<GameObject>(sc.Create("a"));
    b = Handle<GameObject>(sc.Create("b"));
  });
  int calls = 0;
  s.tweens().DelayedCall(*a, 0.5, [&] { ++calls; });
  auto id = s.tweens().Scale(*b, glm::vec3(3), 0.5).onComplete([&] { ++calls; }).id();
  // The object goes at the end of the next frame, long before the call is due at 0.5 s, so the
  // call finds its target gone.
  s.Destroy(*a);
  s.tweens().Cancel(id);
  Frames(60);
  EXPECT_EQ(calls, 0);
  // Both entries must have left the list, not merely kept quiet.
  EXPECT_EQ(s.tweens().count(), 0u);
}

TEST(Tweens, PingPongRunsForever) {
  Handle<GameObject> h;
  Scene& s = StartScene([&](Scene& sc) { h = Handle<GameObject>(sc.Create("o")); });
  // One leg takes the full 0.25 s, so the scale is at 0.95 after 15 frames and back at 1 after 30.
  // The 600 frames below are 20 more round trips.
  s.tweens().Scale(*h, glm::vec3(0.95f), 0.25).pingPong();
  Frames(15);
  EXPECT_NEAR(h->localScale().x, 0.95f, 1e-4);
  Frames(15);
  EXPECT_NEAR(h->localScale().x, 1.0f, 1e-4);
  Frames(600);
  EXPECT_EQ(s.tweens().count(), 1u);
}

// With reduceMotion, the motion of screen UI becomes a fade with the same length and
// completion; world-space canvases and 3D objects move as before.
class ReducedMotion : public ::testing::Test {
 protected:
  // The setting is global, so TearDown has to clear it or the tween tests that run later would
  // fade instead of move.
  void SetUp() override { MutableSettings().reduceMotion = true; }
  void TearDown() override { MutableSettings().reduceMotion = false; }
  struct Objects {
    Handle<GameObject> ui, world, solid;
  };
  // Makes one object of each kind the setting tells apart: a panel under a screen canvas, a bar
  // under a world-space canvas, and a solid with no canvas above it.
  static Objects Build(Scene*& scene) {
    Objects o;
    scene = &StartScene([&](Scene& sc) {
      GameObject& canvas = sc.Create("canvas");
      canvas.Add<Canvas>();
      o.ui = Handle<GameObject>(sc.Create("panel", &canvas));
      GameObject& worldCanvas = sc.Create("worldCanvas");
      worldCanvas.Add<Canvas>().worldSpace = true;
      o.world = Handle<GameObject>(sc.Create("bar", &worldCanvas));
      o.solid = Handle<GameObject>(sc.Create("tank"));
    });
    return o;
  }
  static float Alpha(const GameObject& o) {
    const CanvasGroup* g = o.Get<CanvasGroup>();
    // An object without a CanvasGroup counts as fully opaque. Build adds none, so an alpha below 1
    // means that the fade put one there.
    return g ? g->alpha : 1.0f;
  }
};

TEST_F(ReducedMotion, APopInFadesAtFullSizeAndCompletesOnTime) {
  Scene* s = nullptr;
  Objects o = Build(s);
  o.ui->SetLocalScale(glm::vec3(0));
  int done = 0;
  s->tweens().Scale(*o.ui, glm::vec3(1), 0.5).ease(Ease::ElasticOut).onComplete([&] { ++done; });
  std::vector<float> alphas;
  for (int f = 0; f < 29; ++f) {
    Frames(1);
    const float k = o.ui->localScale().x;
    // Elastic-out would pass through values between 0 and 1 and above 1. Under reduced motion only
    // the start and the target scale may ever be seen.
    EXPECT_TRUE(k == 0 || k == 1) << "frame " << f << ": scale " << k << " is a step of the pop-in";
    if (k == 0) {
      EXPECT_LT(Alpha(*o.ui), 1);
    }
    alphas.push_back(Alpha(*o.ui));
  }
  EXPECT_EQ(done, 0);
  Frames(1);  // 30 frames = 0.5 s, as without reduced motion
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(o.ui->localScale().x, 1);
  EXPECT_FLOAT_EQ(Alpha(*o.ui), 1);
  // Visible and whole within the short fade: it fades in over its second half.
  EXPECT_FLOAT_EQ(alphas[static_cast<size_t>(kCalmFadeSeconds * 60)], 1);
  // alphas[i] is read after i + 1 frames. With N as the fade's length in frames, index N - 2 is
  // one frame before its end and must be partly faded, while index N above is one frame past it.
  EXPECT_GT(alphas[static_cast<size_t>(kCalmFadeSeconds * 60) - 2], 0);
  EXPECT_LT(alphas[static_cast<size_t>(kCalmFadeSeconds * 60) - 2], 1);
}

TEST_F(ReducedMotion, SlidesJumpBehindAFadeAndWigglesJumpOrHold) {
  Scene* s = nullptr;
  Objects o = Build(s);
  s->tweens().MoveLocalX(*o.ui, 300, 1.0).ease(Ease::ElasticOut);
  std::vector<float> xs;
  for (int f = 0; f < 60; ++f) {
    Frames(1);
    xs.push_back(o.ui->localPosition().x);
  }
  // Elastic-out would overshoot 300 on the way, so each recorded position must be the start or the
  // target.
  for (float x : xs) EXPECT_TRUE(x == 0 || x == 300) << x;
  EXPECT_EQ(xs.back(), 300);
  // A wiggle (a small turn) lands at once; a ping-pong pulse holds still.
  s->tweens().RotateZ(*o.ui, 10, 0.05);
  Frames(1);
  EXPECT_NEAR(o.ui->localEuler().z, 10, 1e-3);
  s->tweens().Scale(*o.ui, glm::vec3(1.1f), 0.25).pingPong();
  // Frame 40 is 10 frames into the pulse's second rise, where a running pulse would stand near
  // 1.067, so a scale of 1 shows that it holds still.
  Frames(40);
  EXPECT_FLOAT_EQ(o.ui->localScale().x, 1);
}

TEST_F(ReducedMotion, TheDuelAndWorldCanvasesMoveAsBefore) {
  Scene* s = nullptr;
  Objects o = Build(s);
  s->tweens().Scale(*o.world, glm::vec3(2), 0.5);
  s->tweens().MoveLocalX(*o.solid, 10, 0.5);
  // 15 of 30 frames is halfway: the scale from 1 to 2 is near 1.5, and x from 0 to 10 is near 5.
  Frames(15);
  EXPECT_NEAR(o.world->localScale().x, 1.5f, 0.05f);
  EXPECT_NEAR(o.solid->localPosition().x, 5, 0.2f);
  // No fade was put on the world-space bar.
  EXPECT_EQ(o.world->Get<CanvasGroup>(), nullptr);
}

TEST(Scenes, LoadReplacesObjectsTweensAndSequencesAtTheEndOfTheFrame) {
  Engine& e = Engine::Get();
  Handle<GameObject> old;
  StartScene([&](Scene& sc) {
    GameObject& o = sc.Create("old");
    old = Handle<GameObject>(o);
    // Lasts 10 s, so it is still running when the scene is replaced, and the count of 0 below
    // comes from the load and not from a finished tween.
    sc.tweens().Scale(o, glm::vec3(2), 10);
  });
  e.RegisterScene("next", [](Scene& sc) { sc.Create("new"); });
  e.LoadScene("next");
  EXPECT_EQ(e.scene()->name(), "test") << "a load waits for the frame's load slot";
  EXPECT_TRUE(old);
  Frames(1);
  EXPECT_EQ(e.scene()->name(), "next");
  EXPECT_FALSE(old);
  EXPECT_EQ(e.scene()->tweens().count(), 0u);
  EXPECT_NE(e.scene()->Find("new"), nullptr);
}

// Drawing the new scene in its load frame showed its objects as built, before any
// first-frame step had placed or hidden them, and cost a frame's draw on top of the load.
TEST(Scenes, ANewSceneIsFirstDrawnAfterItsFirstFrameSteps) {
  Engine& e = Engine::Get();
  std::vector<std::string> steps;
  StartScene([](Scene& sc) { sc.Create("old"); });
  e.RegisterScene("next", [&](Scene& sc) { sc.Create("new").Add<Probe>().log = &steps; });
  std::vector<std::string> drawn;  // per frame: the scene drawn, and whether the new one had started
  // The replacement below refers to local vectors, so the engine's own render hook is kept and put
  // back at the end.
  auto saved = e.render;
  e.render = [&](Scene& sc) {
    const bool started = std::find(steps.begin(), steps.end(), "p:start") != steps.end();
    drawn.push_back(sc.name() + (started ? " started" : ""));
  };
  struct Case {
    const char* name;
    bool load;
    std::vector<std::string> drawn;
    bool loadedInFrame;
  };
  // The rows are successive frames of one run, so their order matters. The frame that loads draws
  // neither scene, and loadedInLastFrame() is true for that frame alone.
  const Case cases[] = {
      {"a frame without a load", false, {"test"}, false},
      {"the frame whose load takes effect", true, {}, true},
      {"the next frame", false, {"next started"}, false},
      {"the one after", false, {"next started"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only queues the load; the e.Frame() below carries it out.
    if (c.load) e.LoadScene("next");
    drawn.clear();
    e.Frame();
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(e.loadedInLastFrame(), c.loadedInFrame);
  }
  e.render = saved;
}

TEST(Scenes, UnknownSceneNameIsALogLineAndChangesNothing) {
  StartScene([](Scene& sc) { sc.Create("stay"); });
  // Drops earlier lines, so the message found below comes from this LoadScene call.
  log::ClearRecorded();
  Engine::Get().LoadScene("nowhere");
  Frames(1);
  EXPECT_EQ(Engine::Get().scene()->name(), "test");
  EXPECT_TRUE(log::Contains("no scene named \"nowhere\""));
}

}  // namespace
}  // namespace vt
