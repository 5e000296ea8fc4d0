// The match controller's own rules: made-up names and the review prompt after a win.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "core/GameManager.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/prefs/prefs.h"
#include "platform/services/review.h"
#include "platform/services/scripted_review.h"
#include "tests/common/engine_test_util.h"

namespace vt {
namespace {

// Builds a fresh world for each call: a new memory store, filled by `before` ahead of the scene so
// that the controller starts on those values, then a scripted review service that succeeds or
// fails as `reviewOk` says.
GameManager& StartController(const std::function<void(PrefStore&)>& before = {}, bool reviewOk = true) {
  log::SetTerminal(false);
  SetPrefs(MakeMemoryStore());
  if (before) before(Prefs());
  auto review = std::make_unique<ScriptedReview>();
  review->SetOk(reviewOk);
  SetReview(std::move(review));
  // Replaces the whole poller list, so repeated starts do not pile up pollers. Review() is looked
  // up at each poll and therefore finds the service installed last.
  Engine::Get().pollers = {[](double t) { Review().Poll(t); }};
  TheRecorder().Clear();
  log::ClearRecorded();
  // Static so that the lambda can assign it without a capture. Each start overwrites the pointer,
  // so use only the reference from the latest call.
  static GameManager* gm = nullptr;
  test::StartScene([](Scene& s) { gm = &s.Create("gameManager").Add<GameManager>(); });
  return *gm;
}

// "NAME_N": the upper-case given name, "_", 0 to 998 without leading zeros.
void ExpectNameShape(const std::string& name) {
  // The ASSERT checks return from this helper only; the calling test carries on.
  const auto bar = name.find('_');
  ASSERT_NE(bar, std::string::npos) << name;
  const std::string word = name.substr(0, bar), number = name.substr(bar + 1);
  EXPECT_GE(word.size(), 3u) << name;
  EXPECT_LE(word.size(), 9u) << name;
  for (char c : word) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << name;
  ASSERT_FALSE(number.empty()) << name;
  EXPECT_TRUE(number == "0" || number[0] != '0') << name;
  const int n = std::stoi(number);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 998);
  // The limits follow from the parts: 3 + 1 + 1 = 5 characters at least, 9 + 1 + 3 = 13 at most.
  EXPECT_GE(name.size(), 5u);
  EXPECT_LE(name.size(), 13u);
}

// The stored index serves both as the one to avoid and as the record of the draw, so the test
// reads it before and after each call. With -1 or 90 stored, no valid index is ruled out for the
// first draw.
TEST(RandomName, NeverRepeatsTheLastIndexAndStoresIt) {
  struct Case {
    const char* name;
    int last;
  };
  const Case cases[] = {{"fresh install (-1) may give any", -1}, {"last index 7 never gives 7", 7}, {"index 0", 0},
                        {"index 33, the last name", 33}, {"a stored index out of range is read as stored", 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = StartController([&](PrefStore& p) { p.SetInt("randomName", c.last); });
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
      const int before = Prefs().GetInt("randomName");
      const std::string name = gm.RandomName();
      ExpectNameShape(name);
      const int index = Prefs().GetInt("randomName");
      EXPECT_NE(index, before);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, GameManager::kBasicNameCount);
      seen.insert(index);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), GameManager::kBasicNameCount);
  }
}

TEST(RandomName, DrawsUniformlyOverFreshStarts) {
  GameManager& gm = StartController();
  std::map<std::string, int> words;
  for (int i = 0; i < 3400; ++i) {
    // Storing -1 again before each draw lifts the ban on the previous index, which leaves
    // independent draws.
    Prefs().SetInt("randomName", -1);
    const std::string name = gm.RandomName();
    words[name.substr(0, name.find('_'))]++;
  }
  EXPECT_EQ(static_cast<int>(words.size()), GameManager::kBasicNameCount);
  // With indexes 0 to 33 there are 34 names, so 3400 draws average 100 each. The spread is about
  // 10, which puts the limits of 50 and 160 far outside ordinary chance.
  for (auto& [w, n] : words) {
    EXPECT_GT(n, 50) << w;
    EXPECT_LT(n, 160) << w;
  }
}

// `rate` is the number of games at which the next prompt is due. Reaching it is enough, and
// prompting moves it on by 15, so 5 becomes 20; a start that does not prompt leaves it at 5.
TEST(Review, PromptsAfterAWinAtOrPastTheThreshold) {
  struct Case {
    const char* name;
    int gamesPlayed, rate, lastResult;
    bool prompts;
    int rateAfter;
  };
  const Case cases[] = {
      {"7 played, rate 5, won: prompts and raises by 15", 7, 5, 1, true, 20},
      {"at the threshold", 5, 5, 1, true, 20},
      {"below the threshold", 4, 5, 1, false, 5},
      {"lost last match", 7, 5, 0, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartController([&](PrefStore& p) {
      p.SetInt("gamesPlayed", c.gamesPlayed);
      p.SetInt("rate", c.rate);
      p.SetInt("lastGameResult", c.lastResult);
    });
    test::Frames(3);
    EXPECT_EQ(Prefs().GetInt("rate"), c.rateAfter);
    EXPECT_EQ(log::Contains("<color=green>REVIEW</color>"), c.prompts);
    const auto& r = TheRecorder().reviews;
    if (c.prompts) {
      ASSERT_EQ(r.size(), 2u);
      EXPECT_EQ(r[0].call, "request");
      EXPECT_EQ(r[1].call, "launch");
    } else {
      EXPECT_TRUE(r.empty());
    }
  }
}

// The threshold still moves from 5 to 20 when the request fails, so raising it does not depend on
// the review flow succeeding. Only the launch is skipped.
TEST(Review, AFailedRequestLaunchesNothing) {
  StartController(
      [](PrefStore& p) {
        p.SetInt("gamesPlayed", 9);
        p.SetInt("rate", 5);
        p.SetInt("lastGameResult", 1);
      },
      false);
  test::Frames(3);
  ASSERT_EQ(TheRecorder().reviews.size(), 1u);
  EXPECT_EQ(TheRecorder().reviews[0].call, "request");
  EXPECT_EQ(Prefs().GetInt("rate"), 20);
}

}  // namespace
}  // namespace vt
