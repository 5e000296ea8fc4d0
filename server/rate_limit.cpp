/*
 * Keeps a token bucket per client, spread over separately locked shards so that clients in
 * different shards do not wait for each other. Check refills a bucket from the time elapsed, then
 * spends a token or returns a wait.
 */
#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vt::server {
namespace {
constexpr size_t kPruneAbove = 4096;
}

// With a burst below 1 no bucket could ever hold the whole token a request costs.
RateLimiter::RateLimiter(double rate, double burst) : rate_(rate), burst_(std::max(1.0, burst)) {}

int RateLimiter::Check(std::string_view client, Clock::time_point now) {
  if (!Enabled()) return 0;
  Shard& shard = shards_[std::hash<std::string_view>{}(client) % shards_.size()];
  std::lock_guard lock(shard.mutex);
  auto it = shard.buckets.find(std::string(client));
  if (it == shard.buckets.end()) {
    if (shard.buckets.size() >= kPruneAbove) Prune(shard, now);
    it = shard.buckets.emplace(std::string(client), Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  double elapsed = std::chrono::duration<double>(now - b.last).count();
  b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * rate_);
  // Threads may get the lock out of order; moving back would credit the same time twice.
  b.last = std::max(b.last, now);
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  // With 0.25 tokens and a rate of 0.5, 0.75 / 0.5 = 1.5 rounds up to 2 seconds.
  return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / rate_)));
}

void RateLimiter::Prune(Shard& shard, Clock::time_point now) {
  std::erase_if(shard.buckets, [&](const auto& kv) {
    double elapsed = std::chrono::duration<double>(now - kv.second.last).count();
    // A full bucket equals a new one, so dropping it changes no answer.
    return kv.second.tokens + elapsed * rate_ >= burst_;
  });
}

}  // namespace vt::server
