/*
 * Runs a pretend review prompt as a small state machine that Poll advances. A launch is first
 * waiting to open, then has a card on screen, and ends when an answer is stored or the card is
 * gone. The buttons only store a number; Poll acts on it, and Close ends the caller's operation
 * and resets the state for the next launch.
 */
#include "platform/services/desktop_review.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/services/stand_in_look.h"
#include "platform/services/system.h"

namespace vt {

namespace {

// Turns presses into answers: "Rate1" to "Rate5" give 1 to 5 and "NotNow" gives 0. Open binds its
// buttons by these names, so both sides have to change together.
class ReviewCardOverlay : public Component {
  VT_COMPONENT(ReviewCardOverlay)
 public:
  DesktopReview* flow = nullptr;
  void Describe(Fields& f) override {
    for (int i = 1; i <= 5; ++i)
      f.Op("Rate" + std::to_string(i), [this, i] {
        if (flow) flow->Answer(i);
      });
    f.Op("NotNow", [this] {
      if (flow) flow->Answer(0);
    });
  }
};


}  // namespace

DesktopReview::~DesktopReview() {
  if (GameObject* o = root_.get()) o->scene().Destroy(*o);
}

std::shared_ptr<AsyncOp<ReviewInfo>> DesktopReview::RequestReviewFlow() {
  TheRecorder().reviews.push_back({CurrentFrame(), "request"});
  auto op = std::make_shared<AsyncOp<ReviewInfo>>();
  requests_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOp<bool>> DesktopReview::LaunchReviewFlow(const ReviewInfo&) {
  TheRecorder().reviews.push_back({CurrentFrame(), "launch"});
  auto op = std::make_shared<AsyncOp<bool>>();
  if (launch_ || pendingOpen_) {
    // One card at a time: a second launch while one is up ends at once.
    Log("review: a review card is already up; this launch ends without one");
    op->Succeed(true);
    return op;
  }
  launch_ = op;
  pendingOpen_ = true;
  // Drops an answer left from a time when no card was up, which would otherwise close the new card
  // at once.
  answer_ = -1;
  return op;
}

void DesktopReview::Open() {
  pendingOpen_ = false;
  Scene* scene = Engine::Get().scene();
  if (!scene) {
    Close();
    return;
  }
  Scene& s = *scene;
  s.BeginBuild();
  GameObject& root = ui::Root(s, "reviewCardOverlay", stand_in::kSortOrder);
  ui::Backdrop(s, root, "reviewCardBack", Color{0, 0, 0, 0.45f});
  GameObject& card = ui::Panel(s, root, "reviewCard", {0, 0}, {860, 520}, stand_in::kPaper);
  ui::Caption(s, card, "reviewTitle", Tr("review.title"), {0, 180}, 58, stand_in::kInk).Get<Text>()->outline = 0;
  ui::Caption(s, card, "reviewText", Tr("review.text"), {0, 100}, 34, stand_in::kInkSoft).Get<Text>()->outline = 0;
  auto& target = root.Add<ReviewCardOverlay>();
  target.flow = this;
  // The stars sit at -280, -140, 0, 140 and 280, so the row is centred and stars 120 wide keep
  // gaps of 20.
  for (int i = 0; i < 5; ++i) {
    GameObject& star = ui::ButtonWith(s, card, "reviewStar" + std::to_string(i + 1), "", {-280.0f + 140.0f * i, -10},
                                      {120, 120}, stand_in::kStar, target, "Rate" + std::to_string(i + 1),
                                      stand_in::kCaption);
    star.Get<Image>()->sprite = "star";
  }
  ui::ButtonWith(s, card, "reviewNotNow", Tr("review.notNow"), {0, -180}, {380, 120}, stand_in::kQuiet, target, "NotNow",
                 stand_in::kCaption);
  s.EndBuild();
  root_ = Handle<GameObject>(root);
}

void DesktopReview::Close() {
  if (GameObject* o = root_.get()) o->scene().Destroy(*o);
  root_.reset();
  pendingOpen_ = false;
  answer_ = -1;
  // Ending the operation also empties launch_, since an AsyncOp must not end twice.
  if (auto op = std::move(launch_)) op->Succeed(true);
  launch_.reset();
}

void DesktopReview::Poll(double) {
  auto due = std::move(requests_);
  requests_.clear();
  for (auto& op : due) op->Succeed({.token = "desktop"});

  if (pendingOpen_) {
    Open();
    return;
  }
  if (!launch_) return;
  if (!root_) {
    Close();  // the scene went away under the card
    return;
  }
  if (answer_ < 0) return;
  // A 4 is remembered and opens the listing; a 0 skips both, so lastRating_ keeps its earlier
  // value. Either way the launch then ends.
  if (answer_ > 0) {
    lastRating_ = answer_;
    System().OpenUrl(TheSettings().storeListingUrl);
  }
  Close();
}

}  // namespace vt
