/*
 * Checks when timed sequences resume and what ends them. Seq and Waiter are components whose
 * coroutine bodies note their progress; a test starts a body in a fresh scene after frame 0,
 * advances frames of 1/60 s and compares the notes. The scene owns the components, so once an
 * object or scene is gone only a copied RoutineHandle may be asked how the sequence ended.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

using test::Frames;
using test::StartScene;

// Runs a sequence that notes the frame number at each step.
class Seq : public Component {
  VT_COMPONENT(Seq)
 public:
  std::vector<int64_t> marks;
  double wait = 0.01;
  RoutineHandle handle;
  // Waits twice, so the third mark shows where the second wait is counted from.
  Routine Body() {
    marks.push_back(Engine::Get().time().frame);
    co_await Wait(wait);
    marks.push_back(Engine::Get().time().frame);
    co_await Wait(wait);
    marks.push_back(Engine::Get().time().frame);
  }
  void Begin() { handle = StartRoutine(Body()); }
};

// The wait is set before Begin because Body reads it as soon as it starts. The returned reference
// is good only as long as the scene keeps the object.
Seq& MakeSeq(double wait) {
  Handle<Seq> h;
  StartScene([&](Scene& s) { h = Handle<Seq>(s.Create("o").Add<Seq>()); });
  h->wait = wait;
  h->Begin();
  return *h;
}

TEST(Routines, FirstStepRunsInsideStart) {
  Seq& s = MakeSeq(1.0);
  // No frame has run since Begin, so this mark was made inside StartRoutine.
  EXPECT_EQ(s.marks, std::vector<int64_t>{0});
}

TEST(Routines, WaitEndsAtTheFirstFrameAfterItsTime) {
  struct Case {
    double wait;
    std::vector<int64_t> expected;
  };
  // A wait counts from the frame that resumed the body, not from the moment it was due. For 0.02 s
  // the second wait starts at frame 2 (0.0333 s) and is due at 0.0533 s, so it ends at frame 4;
  // counted from 0.02 s it would end at frame 3.
  const Case cases[] = {
      {0.0, {0, 1, 2}},      // zero resumes next frame
      {0.01, {0, 1, 2}},     // shorter than a frame: one frame
      {0.02, {0, 2, 4}},     // 1.2 frames: the frame after
      {0.5, {0, 30, 60}},    // exactly 30 frames
      {2.0, {0, 120, 240}},  // 120 frames of 1/60 s make exactly 2 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    Seq& s = MakeSeq(c.wait);
    Frames(static_cast<int>(c.expected.back()) + 5);
    EXPECT_EQ(s.marks, c.expected);
  }
}

TEST(Routines, EndForGoodWhenStoppedDeactivatedDestroyedOrUnloaded) {
  struct Case {
    const char* name;
    std::function<void(Seq&)> act;
    RoutineEnd why;
  };
  const Case cases[] = {
      {"stopped", [](Seq& s) { s.handle.Stop(); }, RoutineEnd::Stopped},
      {"deactivated", [](Seq& s) { s.gameObject().SetActive(false); }, RoutineEnd::Deactivated},
      {"parent deactivated",
       [](Seq& s) {
         GameObject& p = s.scene().Create("parent");
         s.gameObject().SetParent(&p);
         p.SetActive(false);
       },
       RoutineEnd::Deactivated},
      {"destroyed", [](Seq& s) { s.scene().Destroy(s.gameObject()); }, RoutineEnd::Destroyed},
      {"unloaded", [](Seq&) { Engine::Get().UnloadScene(); }, RoutineEnd::SceneUnloaded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seq& s = MakeSeq(0.1);
    // Copied because the component, with its own handle, is gone in the last two cases.
    RoutineHandle h = s.handle;
    c.act(s);
    // 20 frames are 0.333 s, longer than both waits of 0.1 s, so a body still alive would have
    // added marks.
    Frames(20);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(h.end(), c.why);
    // After destruction or unloading s refers to a component that no longer exists, so its marks
    // must not be read.
    if (c.why != RoutineEnd::Destroyed && c.why != RoutineEnd::SceneUnloaded) {
      EXPECT_EQ(s.marks, std::vector<int64_t>{0}) << "the body never resumes";
    }
  }
}

TEST(Routines, FinishedSequenceReportsFinished) {
  Seq& s = MakeSeq(0.01);
  Frames(3);
  EXPECT_EQ(s.handle.end(), RoutineEnd::Finished);
}

TEST(Routines, ReactivatingDoesNotRestartAStoppedSequence) {
  Seq& s = MakeSeq(0.01);
  s.gameObject().SetActive(false);
  // Active again before any frame runs, so the end must have come with the deactivation itself.
  s.gameObject().SetActive(true);
  Frames(5);
  EXPECT_EQ(s.marks, std::vector<int64_t>{0});
}

TEST(Routines, CannotStartOnAnInactiveObject) {
  Seq& s = MakeSeq(1);
  s.gameObject().SetActive(false);
  log::ClearRecorded();
  // The refusal still yields a handle, one that is not running, along with a log line.
  s.Begin();
  EXPECT_FALSE(s.handle.running());
  EXPECT_TRUE(log::Contains("cannot start a timed sequence"));
}

struct Waiter : Component {
  VT_COMPONENT(Waiter)
 public:
  bool flag = false;
  std::vector<std::string> notes;
  Routine Body() {
    co_await WaitUntil([this] { return flag; });
    notes.push_back("flag@" + std::to_string(Engine::Get().time().frame));
    co_await EndOfFrame();
    notes.push_back("eof");
    co_await WaitUntil([] { return true; });  // already true: no wait
    notes.push_back("immediate");
  }
};

TEST(Routines, WaitUntilAndEndOfFrame) {
  Handle<Waiter> w;
  StartScene([&](Scene& s) { w = Handle<Waiter>(s.Create("o").Add<Waiter>()); });
  w->StartRoutine(w->Body());
  Frames(3);
  EXPECT_TRUE(w->notes.empty());
  w->flag = true;
  Frames(1);
  // The flag was set after frame 3, so the condition is first seen true in frame 4. The
  // end-of-frame wait resumes within that same frame, and a condition that already holds lets the
  // body go straight on.
  EXPECT_EQ(w->notes, (std::vector<std::string>{"flag@4", "eof", "immediate"}));
}

}  // namespace
}  // namespace vt
