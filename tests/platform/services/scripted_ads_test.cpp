/*
 * Checks the ads object whose outcomes a test sets beforehand. Initialize, Load and Show only
 * record the call and queue its answer; Poll delivers what was queued, in order, to the listener
 * given with each call. The tests hold it to three rules: no callback comes from inside a call, a
 * call made from a callback waits for the next Poll, and a forgotten listener hears nothing more.
 * The recorder and the frame number are global, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include "platform/engine/recorder.h"
#include "platform/services/scripted_ads.h"

namespace vt {
namespace {

// One object in all three roles, as the game's ad manager is; writes each callback as a line.
struct Listener : AdsInitListener, AdsLoadListener, AdsShowListener {
  std::vector<std::string> calls;
  std::function<void()> onFirstCall;

  void Note(std::string s) {
    calls.push_back(std::move(s));
    // The line is noted first, then the hook runs once. It is emptied before it is called, so a
    // hook that leads to another callback on this object cannot start itself again.
    if (onFirstCall) std::exchange(onFirstCall, nullptr)();
  }
  void OnInitializationComplete() override { Note("init complete"); }
  void OnInitializationFailed(AdsError e, const std::string&) override { Note(std::string("init failed ") + AdsErrorName(e)); }
  void OnAdLoaded(const std::string& id) override { Note("loaded " + id); }
  void OnAdFailedToLoad(const std::string& id, AdsError e, const std::string&) override {
    Note("load failed " + id + " " + AdsErrorName(e));
  }
  void OnAdShowFailure(const std::string& id, AdsError e, const std::string&) override {
    Note("show failed " + id + " " + AdsErrorName(e));
  }
  void OnAdShowStart(const std::string& id) override { Note("start " + id); }
  void OnAdShowClick(const std::string& id) override { Note("click " + id); }
  void OnAdShowComplete(const std::string& id, ShowCompletion s) override {
    Note("complete " + id + (s == ShowCompletion::Completed ? " completed" : " skipped"));
  }
};

class ScriptedAdsTest : public ::testing::Test {
 protected:
  void SetUp() override { TheRecorder().Clear(); }
  void TearDown() override {
    SetCurrentFrame(0);
    TheRecorder().Clear();
  }
  ScriptedAds ads_;
  Listener listener_;
};

TEST_F(ScriptedAdsTest, OutcomesArriveAtTheNextPollInOrder) {
  using O = ScriptedAds::ShowOutcome;
  struct Case {
    const char* name;
    bool initOk, loadOk;
    O show;
    std::vector<std::string> calls;
  };
  // Each case lists the full expected script. In "never" the show leaves no line at all, not even
  // a start, which is how an ad that gives no answer looks to the game.
  const Case cases[] = {
      {"all ok", true, true, O::Completed,
       {"init complete", "loaded R", "start R", "complete R completed"}},
      {"skipped", true, true, O::Skipped, {"init complete", "loaded R", "start R", "complete R skipped"}},
      {"failures", false, false, O::Fail, {"init failed InternalError", "load failed R NoFill", "show failed R NotReady"}},
      {"never", true, true, O::Never, {"init complete", "loaded R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ads object for each case, so no queued answer or setting carries over from the one
    // before.
    ScriptedAds ads;
    Listener l;
    ads.SetInitOk(c.initOk);
    ads.SetLoadOk(c.loadOk);
    ads.SetShowOutcome(c.show);
    ads.Initialize("g", false, &l);
    ads.Load("R", &l);
    ads.Show("R", &l);
    EXPECT_TRUE(l.calls.empty()) << "a callback came from inside the call";
    ads.Poll(1 / 60.0);
    EXPECT_EQ(l.calls, c.calls);
    // A second Poll with nothing new queued must leave the list as it was.
    ads.Poll(2 / 60.0);
    EXPECT_EQ(l.calls.size(), c.calls.size()) << "something delivered twice";
  }
}

TEST_F(ScriptedAdsTest, CallsFromACallbackAnswerAFrameLater) {
  // The load is asked for while the first Poll is still delivering. Its answer must wait for the
  // second Poll; otherwise a callback that keeps making calls could hold one Poll forever.
  listener_.onFirstCall = [&] { ads_.Load("R", &listener_); };
  ads_.Initialize("g", false, &listener_);
  ads_.Poll(1);
  EXPECT_EQ(listener_.calls, std::vector<std::string>{"init complete"});
  ads_.Poll(2);
  EXPECT_EQ(listener_.calls, (std::vector<std::string>{"init complete", "loaded R"}));
}

TEST_F(ScriptedAdsTest, ForgetDropsEveryRoleOfTheObject) {
  // The same object waits as init listener and as show listener, and one Forget must drop both.
  // The other listener's load, queued between the two steps, still arrives.
  ads_.Initialize("g", false, &listener_);
  ads_.Show("R", &listener_);
  Listener other;
  ads_.Load("I", &other);
  ads_.Forget(&listener_);
  ads_.Poll(1);
  EXPECT_TRUE(listener_.calls.empty());
  EXPECT_EQ(other.calls, std::vector<std::string>{"loaded I"});

  // Forgotten from inside its own first callback: the rest of that Poll is dropped too.
  Listener dying;
  dying.onFirstCall = [&] { ads_.Forget(&dying); };
  // No load comes before this show, and it starts all the same. The hook forgets the listener at
  // "start R", so the end of the show has nobody left to reach.
  ads_.Show("R", &dying);
  ads_.Poll(2);
  EXPECT_EQ(dying.calls, std::vector<std::string>{"start R"});
}

TEST_F(ScriptedAdsTest, RecordsEveryCallWithItsFrame) {
  SetCurrentFrame(0);
  ads_.Initialize("game-1", true, &listener_);
  SetCurrentFrame(1);
  // A null listener is allowed: the call is recorded as usual, and the Poll below has nobody to
  // tell.
  ads_.Load("Rewarded_Android", nullptr);
  SetCurrentFrame(40);
  ads_.Show("Rewarded_Android", nullptr);
  ads_.Poll(1);
  const auto& r = TheRecorder().ads;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].call, "init");
  EXPECT_EQ(r[0].gameId, "game-1");
  EXPECT_TRUE(r[0].testMode);
  EXPECT_EQ(r[1].frame, 1);
  EXPECT_EQ(r[1].call, "load");
  EXPECT_EQ(r[1].placement, "Rewarded_Android");
  EXPECT_EQ(r[2].frame, 40);
  EXPECT_EQ(r[2].call, "show");
}

}  // namespace
}  // namespace vt
