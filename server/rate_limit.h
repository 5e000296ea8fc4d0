#pragma once
// Requests per second per client address, as a token bucket: `burst` requests at once,
// then `rate` a second. Buckets that have filled up again are forgotten, so a flood of
// addresses costs memory only while they are active.
#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vt::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // A rate of 0 or less switches the limit off.
  RateLimiter(double rate, double burst);

  bool Enabled() const { return rate_ > 0; }
  // 0 when the request may go ahead; otherwise the whole seconds to wait (at least 1),
  // for the Retry-After header.
  int Check(std::string_view client, Clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  void Prune(Shard& shard, Clock::time_point now);

  double rate_, burst_;
  std::array<Shard, 32> shards_;
};

}  // namespace vt::server
