#pragma once
// An operation that ends later, read by polling from the main thread (a timed sequence
// waits until done()). The service that made it ends it once, inside its Poll.
#include <cassert>
#include <utility>

namespace vt {

template <class T>
class AsyncOp {
 public:
  bool done() const { return done_; }
  // Done without an error.
  bool ok() const { return done_ && errorCode_ == 0; }
  // Only when ok(); reading it otherwise is a programming error.
  const T& value() const {
    assert(ok() && "AsyncOp::value() read before the operation succeeded");
    return value_;
  }
  // 0 unless the operation failed.
  int errorCode() const { return errorCode_; }

  // For implementations.
  void Succeed(T value) {
    assert(!done_ && "AsyncOp ended twice");
    value_ = std::move(value);
    done_ = true;
  }
  void Fail(int errorCode) {
    assert(!done_ && "AsyncOp ended twice");
    assert(errorCode != 0 && "AsyncOp::Fail needs a non-zero error code");
    errorCode_ = errorCode;
    done_ = true;
  }

 private:
  T value_{};
  int errorCode_ = 0;
  bool done_ = false;
};

}  // namespace vt
