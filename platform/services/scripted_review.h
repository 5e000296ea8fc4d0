#pragma once
// The headless review flow: records each request and launch in TheRecorder().reviews and
// ends each operation at the next Poll. A request ends ok, or with kErrorCode when scripted
// to fail; a launch always ends ok.
#include <functional>
#include <vector>

#include "platform/services/review.h"

namespace vt {

class ScriptedReview : public ReviewFlow {
 public:
  static constexpr int kErrorCode = -1;

  // Applies to later requests.
  void SetOk(bool ok) { ok_ = ok; }

  std::shared_ptr<AsyncOp<ReviewInfo>> RequestReviewFlow() override;
  std::shared_ptr<AsyncOp<bool>> LaunchReviewFlow(const ReviewInfo& info) override;
  void Poll(double gameTime) override;

 private:
  bool ok_ = true;
  std::vector<std::function<void()>> pending_;
};

}  // namespace vt
