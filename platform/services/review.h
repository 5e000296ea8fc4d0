#pragma once
// The store's in-app review flow: request review information, then launch the flow with
// it. Both are asynchronous; their operations end inside Poll(), which the frame driver
// calls once per frame on the main thread.
#include <memory>
#include <string>

#include "platform/services/async_op.h"

namespace vt {

// What a successful request hands to the launch; opaque to the game.
struct ReviewInfo {
  std::string token;
};

class ReviewFlow {
 public:
  virtual ~ReviewFlow() = default;
  virtual std::shared_ptr<AsyncOp<ReviewInfo>> RequestReviewFlow() = 0;
  // Ends ok whether or not the player reviewed; the store never tells.
  virtual std::shared_ptr<AsyncOp<bool>> LaunchReviewFlow(const ReviewInfo& info) = 0;
  virtual void Poll(double gameTime) = 0;
};

// The process-wide review flow. Until SetReview is called it is a ScriptedReview.
ReviewFlow& Review();
void SetReview(std::unique_ptr<ReviewFlow> flow);

}  // namespace vt
