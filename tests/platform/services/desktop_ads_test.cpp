// The desktop ads stand-in: delayed answers, the video overlay, completed or skipped, and
// the setting that makes every load fail.
#include <gtest/gtest.h>

#include "platform/engine/recorder.h"
#include "platform/engine/ui.h"
#include "platform/services/desktop_ads.h"
#include "tests/common/engine_test_util.h"

namespace vt::test {
namespace {

// Takes all three listener roles at once and writes each callback except a click as one line, in
// the order of arrival. A test can then check the order, the placement and the error name with a
// single comparison, and an unexpected callback shows up as an extra line.
struct Listener : AdsInitListener, AdsLoadListener, AdsShowListener {
  std::vector<std::string> heard;
  void OnInitializationComplete() override { heard.push_back("init"); }
  void OnInitializationFailed(AdsError e, const std::string&) override {
    heard.push_back(std::string("init failed ") + AdsErrorName(e));
  }
  void OnAdLoaded(const std::string& id) override { heard.push_back("loaded " + id); }
  void OnAdFailedToLoad(const std::string& id, AdsError e, const std::string&) override {
    heard.push_back("load failed " + id + " " + AdsErrorName(e));
  }
  void OnAdShowFailure(const std::string& id, AdsError e, const std::string&) override {
    heard.push_back("show failed " + id + " " + AdsErrorName(e));
  }
  void OnAdShowStart(const std::string& id) override { heard.push_back("start " + id); }
  void OnAdShowClick(const std::string&) override {}
  void OnAdShowComplete(const std::string& id, ShowCompletion s) override {
    heard.push_back(std::string(s == ShowCompletion::Completed ? "completed " : "skipped ") + id);
  }
};

class DesktopAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    StartScene([](Scene& s) { s.Create("canvas").Add<Canvas>(); });
  }
  // The engine is shared by all tests while the poller holds this fixture's pointer, so the
  // pollers are cleared before the fixture and its sdk_ go away; a later frame would otherwise
  // call into a destroyed object.
  void TearDown() override {
    Engine::Get().pollers.clear();
    Engine::Get().UnloadScene();
  }
  // Builds the ads object with the timings a test needs and makes it the engine's only poller.
  // Call it before Ready or Seconds: the poller reads sdk_ on each frame and is the only thing
  // here that polls it.
  void Use(DesktopAds::Config c) {
    sdk_ = std::make_unique<DesktopAds>(c);
    Engine::Get().pollers = {[this](double t) { sdk_->Poll(t); }};
  }
  void Seconds(double s) {
    // Runs whole frames until the engine's own clock has moved on by s. The 1e-9 margin absorbs
    // the rounding of summed frame times, so a target already reached does not cost one more
    // frame.
    const double until = Engine::Get().time().time + s;
    while (Engine::Get().time().time < until - 1e-9) Engine::Get().Frame();
  }
  // Initializes and loads one placement, waiting 0.5 seconds after each. That is longer than the
  // 0.1 second answer delay its callers configure, so both answers are in when it returns; with
  // failLoads set, the second answer is a failure.
  void Ready() {
    sdk_->Initialize("5511000", true, &l_);
    Seconds(0.5);
    sdk_->Load("Rewarded_Android", &l_);
    Seconds(0.5);
  }
  std::unique_ptr<DesktopAds> sdk_;
  Listener l_;
};

TEST_F(DesktopAdsTest, AnswersAfterAShortDelayAndPlaysTheVideoToTheEnd) {
  Use({.answerDelay = 0.35, .videoSeconds = 1, .failLoads = false});
  sdk_->Initialize("5511000", true, &l_);
  // One frame is far less than the 0.35 second delay, so nothing may be heard yet; the half second
  // that follows covers it.
  Engine::Get().Frame();
  EXPECT_TRUE(l_.heard.empty());
  Seconds(0.5);
  sdk_->Load("Rewarded_Android", &l_);
  Seconds(0.5);
  EXPECT_EQ(l_.heard, (std::vector<std::string>{"init", "loaded Rewarded_Android"}));

  sdk_->Show("Rewarded_Android", &l_);
  Engine::Get().Frame();
  ASSERT_NE(sdk_->overlay(), nullptr);
  EXPECT_EQ(l_.heard.back(), "start Rewarded_Android");
  int backdrops = 0;
  for (Image* i : Engine::Get().scene()->All<Image>()) {
    // Other images may be in the scene, so only the one with this name counts, and the count
    // afterwards proves that exactly one was there.
    if (i->gameObject().name != "adsVideoBack") continue;
    ++backdrops;
    EXPECT_EQ(i->color.a, 1.0f) << "the game must not show through the video";
  }
  EXPECT_EQ(backdrops, 1);
  Seconds(0.5);
  EXPECT_EQ(l_.heard.back(), "start Rewarded_Android");
  // About 0.5 + 0.6 = 1.1 seconds have now passed since the start, just beyond the one-second
  // video. The check before this one fell halfway through and still had "start" as the last line.
  Seconds(0.6);
  EXPECT_EQ(l_.heard.back(), "completed Rewarded_Android");
  Engine::Get().Frame();
  EXPECT_EQ(sdk_->overlay(), nullptr);
  // A shown video is used up until it is loaded again.
  sdk_->Show("Rewarded_Android", &l_);
  Engine::Get().Frame();
  EXPECT_EQ(l_.heard.back(), "show failed Rewarded_Android NotReady");
}

TEST_F(DesktopAdsTest, TheCloseButtonSkips) {
  // With a 30 second video, an end after about one second can only come from the close button,
  // never from the video running out.
  Use({.answerDelay = 0.1, .videoSeconds = 30, .failLoads = false});
  Ready();
  sdk_->Show("Rewarded_Android", &l_);
  Seconds(1);
  ASSERT_NE(sdk_->overlay(), nullptr);
  Button* close = nullptr;
  for (Button* b : Engine::Get().scene()->All<Button>())
    if (b->binding() == "AdsVideoOverlay.Close") close = b;
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->Click());
  Engine::Get().Frame();
  EXPECT_EQ(l_.heard.back(), "skipped Rewarded_Android");
}

TEST_F(DesktopAdsTest, FailingLoadsMakeEveryShowFail) {
  Use({.answerDelay = 0.1, .videoSeconds = 1, .failLoads = true});
  Ready();
  // The failed load leaves nothing to show. Comparing the whole list also proves that no "start"
  // line came before the failure.
  sdk_->Show("Rewarded_Android", &l_);
  Seconds(0.2);
  EXPECT_EQ(l_.heard, (std::vector<std::string>{"init", "load failed Rewarded_Android NoFill",
                                                "show failed Rewarded_Android NotReady"}));
  EXPECT_EQ(sdk_->overlay(), nullptr);
}

TEST_F(DesktopAdsTest, AForgottenListenerHearsNothing) {
  Use({.answerDelay = 0.1, .videoSeconds = 0.5, .failLoads = false});
  Ready();
  sdk_->Show("Rewarded_Android", &l_);
  Engine::Get().Frame();
  // Forgets the listener while the video is on screen. The count is taken afterwards, and the
  // second that follows is twice the video's length, so a completion would have had time to
  // arrive.
  sdk_->Forget(&l_);
  const size_t before = l_.heard.size();
  Seconds(1);
  EXPECT_EQ(l_.heard.size(), before);
  EXPECT_EQ(sdk_->overlay(), nullptr);
}

}  // namespace
}  // namespace vt::test
