#pragma once
// The desktop stand-in for the store's review flow, shaped like a phone's review prompt:
// a request answers at the next Poll; a launch puts a small card over the running scene
// with a row of five stars and "Not now". A star opens the store listing URL (the
// settings') through System().OpenUrl; "Not now" just closes. The launch ends ok either
// way, and also when the scene goes away under the card, since the store never tells.
// Nothing opens a browser unless the player taps a star. Calls are recorded in
// TheRecorder().reviews like the headless flow's.
#include <memory>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/services/review.h"

namespace vt {

class GameObject;

class DesktopReview : public ReviewFlow {
 public:
  ~DesktopReview() override;

  std::shared_ptr<AsyncOp<ReviewInfo>> RequestReviewFlow() override;
  std::shared_ptr<AsyncOp<bool>> LaunchReviewFlow(const ReviewInfo& info) override;
  void Poll(double gameTime) override;

  GameObject* card() const { return root_.get(); }
  // What the card's buttons call: 1 to 5 stars, or 0 for "Not now". Applied at the next Poll.
  void Answer(int stars) { answer_ = stars; }
  int lastRating() const { return lastRating_; }

 private:
  void Open();
  void Close();

  std::vector<std::shared_ptr<AsyncOp<ReviewInfo>>> requests_;
  std::shared_ptr<AsyncOp<bool>> launch_;
  bool pendingOpen_ = false;
  int answer_ = -1;  // -1: no answer yet
  int lastRating_ = 0;
  Handle<GameObject> root_;
};

}  // namespace vt
