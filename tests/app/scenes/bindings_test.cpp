// Every button of every screen resolves its "Class.Operation" binding: a renamed or
// dropped operation fails here, not as a log line when a player presses the button.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "platform/services/ads.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"
#include "tests/common/null_ads_listener.h"

namespace vt {
namespace {

using QuietListener = test::NullAdsListener;

// What is wrong with one bound operation, or "" when a press would reach it.
std::string Unresolved(const Button& b, const std::string& operation) {
  Component* target = b.target.get();
  if (!target) return "no target";
  Fields f;
  target->Describe(f);
  const OpInfo* op = f.FindOp(operation);
  if (!op) return std::string(target->TypeName()) + " has no operation " + operation;
  // A name that resolves still fails here when its operation needs arguments.
  if (op->arity != 0) return std::string(target->TypeName()) + "." + operation + " takes arguments";
  return "";
}

struct Screen {
  // Also the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  const char* scene;
  // Opens what the screen adds to the scene (a stand-in's overlay); empty for none.
  std::function<GameObject*(QuietListener&)> open;
  size_t atLeast;  // buttons the screen has, so a screen that failed to open fails too
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Screen's namespace;
// without it a parameter prints as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

class Bindings : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    InstallHeadlessServices();
    Rng().Seed(1);
    RegisterScenes();
  }
  void TearDown() override {
    share_.reset();
    review_.reset();
    ads_.reset();
    Engine::Get().UnloadScene();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame();
  }

 public:
  // Static and public because the Open functions are free functions, called with no fixture at
  // hand.
  static inline std::unique_ptr<DesktopShare> share_;
  static inline std::unique_ptr<DesktopReview> review_;
  static inline std::unique_ptr<DesktopAds> ads_;
};

GameObject* OpenShareSheet(QuietListener&) {
  Bindings::share_ = std::make_unique<DesktopShare>(DesktopShare::Targets{});
  Bindings::share_->Share({.file = "", .subject = "Vortank", .text = "t", .url = "https://x"},
                          [](const std::string&, const std::string&) {});
  for (int i = 0; i < 5; ++i) {
    Bindings::share_->Poll(Engine::Get().time().time);
    Engine::Get().Frame();
  }
  return Bindings::share_->overlay();
}

GameObject* OpenReviewCard(QuietListener&) {
  Bindings::review_ = std::make_unique<DesktopReview>();
  Bindings::review_->LaunchReviewFlow({});
  for (int i = 0; i < 5; ++i) {
    Bindings::review_->Poll(Engine::Get().time().time);
    Engine::Get().Frame();
  }
  return Bindings::review_->card();
}

// Show comes only after Load has had time to finish: 60 full rounds pass before it, and the 60
// frames from i = 60 to 119 leave the video room to open. Shortening the loop to 60 rounds or
// fewer would skip Show altogether.
GameObject* OpenVideo(QuietListener& l) {
  Bindings::ads_ = std::make_unique<DesktopAds>();
  Bindings::ads_->Initialize("1", true, &l);
  Bindings::ads_->Load("Rewarded_Android", &l);
  for (int i = 0; i < 120; ++i) {
    Bindings::ads_->Poll(Engine::Get().time().time);
    if (i == 60) Bindings::ads_->Show("Rewarded_Android", &l);
    Engine::Get().Frame();
  }
  return Bindings::ads_->overlay();
}

// An object counts as being under itself, since the walk up the parents starts at o.
bool Under(const GameObject& o, const GameObject* root) {
  for (const GameObject* p = &o; p; p = p->parent().get())
    if (p == root) return true;
  return false;
}

TEST_P(Bindings, EveryButtonResolvesItsOperation) {
  const Screen& screen = GetParam();
  QuietListener listener;
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  e.LoadScene(screen.scene);
  Frames(2);
  GameObject* overlay = nullptr;
  if (screen.open) {
    overlay = screen.open(listener);
    ASSERT_NE(overlay, nullptr) << "the stand-in showed nothing";
  }
  size_t checked = 0;
  for (Button* b : e.scene()->All<Button>()) {
    // Only the overlay's own buttons count. The game scene behind it has at least 40, which would
    // otherwise satisfy atLeast even if the overlay had no buttons.
    if (overlay && !Under(b->gameObject(), overlay)) continue;
    SCOPED_TRACE(b->gameObject().name + " -> " + b->binding());
    EXPECT_EQ(Unresolved(*b, b->operation), "");
    // The refused operation is optional, and an empty name means there is none to resolve.
    if (!b->refusedOperation.empty()) {
      EXPECT_EQ(Unresolved(*b, b->refusedOperation), "") << "(refused press)";
    }
    ++checked;
  }
  EXPECT_GE(checked, screen.atLeast);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Bindings,
    ::testing::Values(Screen{"boot", "boot", {}, 0}, Screen{"game", "game", {}, 40},
                      Screen{"shareSheet", "game", OpenShareSheet, 4}, Screen{"reviewCard", "game", OpenReviewCard, 6},
                      Screen{"video", "game", OpenVideo, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt
