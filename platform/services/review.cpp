/*
 * Holds the process-wide review flow and the scripted one it falls back to. Each scripted call
 * queues a closure that ends its operation, so the caller has the operation in hand before it
 * ends.
 */
#include "platform/services/review.h"

#include <cassert>

#include "platform/engine/recorder.h"
#include "platform/services/scripted_review.h"
#include "platform/engine/service_slot.h"

namespace vt {

ReviewFlow& Review() { return *ServiceSlot<ReviewFlow, ScriptedReview>(); }

void SetReview(std::unique_ptr<ReviewFlow> flow) { InstallService<ReviewFlow, ScriptedReview>(std::move(flow)); }

std::shared_ptr<AsyncOp<ReviewInfo>> ScriptedReview::RequestReviewFlow() {
  TheRecorder().reviews.push_back({CurrentFrame(), "request"});
  auto op = std::make_shared<AsyncOp<ReviewInfo>>();
  // The outcome is fixed here, so a later SetOk leaves this request alone.
  if (ok_) {
    pending_.push_back([op] { op->Succeed({.token = "scripted"}); });
  } else {
    pending_.push_back([op] { op->Fail(kErrorCode); });
  }
  return op;
}

std::shared_ptr<AsyncOp<bool>> ScriptedReview::LaunchReviewFlow(const ReviewInfo&) {
  TheRecorder().reviews.push_back({CurrentFrame(), "launch"});
  auto op = std::make_shared<AsyncOp<bool>>();
  pending_.push_back([op] { op->Succeed(true); });
  return op;
}

void ScriptedReview::Poll(double) {
  // Emptied first, so a launch made while a request ends waits for the next Poll.
  auto due = std::move(pending_);
  pending_.clear();
  for (auto& end : due) end();
}

}  // namespace vt
