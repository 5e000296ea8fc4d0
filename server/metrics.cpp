/*
 * Counts requests by endpoint and status, with their durations, and prints the totals in the
 * Prometheus text format. Writers add to the shard picked for their thread, which keeps threads
 * from contending for the same counters; Text adds the shards up. Everything is a relaxed atomic,
 * so no lock is needed, but a report made while requests are being recorded is not a snapshot of
 * one moment.
 */
#include "server/metrics.h"

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <thread>

namespace vt::server {

namespace {
constexpr size_t kShards = 16;
}

Metrics::Metrics(std::vector<std::string> endpoints) : endpoints_(std::move(endpoints)) {
  for (size_t i = 0; i < kShards; ++i) shards_.push_back(std::make_unique<Shard>(endpoints_.size()));
}

Metrics::Shard& Metrics::Mine() {
  // Worked out once per thread and then kept. Two threads may land on the same shard, which is why
  // the counters are still atomic.
  thread_local size_t shard = std::hash<std::thread::id>{}(std::this_thread::get_id()) % kShards;
  return *shards_[shard];
}

void Metrics::Record(size_t endpoint, unsigned status, int64_t micros) {
  if (endpoint >= endpoints_.size()) return;
  Shard& s = Mine();
  // Slot 0 collects statuses outside the table, and Text prints it as "other".
  s.status[endpoint * kStatuses + (status < kStatuses ? status : 0)].fetch_add(1, std::memory_order_relaxed);
  size_t b = 0;
  while (b < kBuckets.size() && static_cast<double>(micros) > kBuckets[b] * 1e6) ++b;
  // Each endpoint has one slot more than there are bounds, for durations above the last. A
  // duration equal to a bound belongs to that bound's bucket.
  s.buckets[endpoint * (kBuckets.size() + 1) + b].fetch_add(1, std::memory_order_relaxed);
  // A negative duration adds 0, since the cast would turn it into a huge number.
  s.micros[endpoint].fetch_add(static_cast<uint64_t>(std::max<int64_t>(micros, 0)), std::memory_order_relaxed);
}

void Metrics::RateLimited() { Mine().rateLimited.fetch_add(1, std::memory_order_relaxed); }

std::string Metrics::Text(const std::vector<Gauge>& gauges) const {
  auto sum = [&](auto field) {
    uint64_t n = 0;
    for (const auto& s : shards_) n += field(*s).load(std::memory_order_relaxed);
    return n;
  };
  std::string out;
  out += "# HELP vortank_http_requests_total Requests answered, by endpoint and status.\n";
  out += "# TYPE vortank_http_requests_total counter\n";
  for (size_t e = 0; e < endpoints_.size(); ++e)
    for (unsigned st = 0; st < kStatuses; ++st) {
      uint64_t n = sum([&](const Shard& s) -> const std::atomic<uint64_t>& { return s.status[e * kStatuses + st]; });
      if (n) out += fmt::format("vortank_http_requests_total{{endpoint=\"{}\",status=\"{}\"}} {}\n", endpoints_[e],
                                st ? std::to_string(st) : "other", n);
    }
  out += "# HELP vortank_http_request_duration_seconds Time from the request line to the answer sent.\n";
  out += "# TYPE vortank_http_request_duration_seconds histogram\n";
  for (size_t e = 0; e < endpoints_.size(); ++e) {
    uint64_t total = 0;
    for (size_t b = 0; b <= kBuckets.size(); ++b)
      total += sum([&](const Shard& s) -> const std::atomic<uint64_t>& {
        return s.buckets[e * (kBuckets.size() + 1) + b];
      });
    if (!total) continue;  // an endpoint nobody asked for yet
    // Record counts a request in one bucket only, while the format wants running totals: slots of
    // 3, 2 and 1 are printed as 3, 5 and 6.
    uint64_t cumulative = 0;
    for (size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += sum([&](const Shard& s) -> const std::atomic<uint64_t>& {
        return s.buckets[e * (kBuckets.size() + 1) + b];
      });
      std::string le = b < kBuckets.size() ? fmt::format("{}", kBuckets[b]) : "+Inf";
      out += fmt::format("vortank_http_request_duration_seconds_bucket{{endpoint=\"{}\",le=\"{}\"}} {}\n",
                         endpoints_[e], le, cumulative);
    }
    uint64_t micros = sum([&](const Shard& s) -> const std::atomic<uint64_t>& { return s.micros[e]; });
    out += fmt::format("vortank_http_request_duration_seconds_sum{{endpoint=\"{}\"}} {}\n", endpoints_[e],
                       static_cast<double>(micros) / 1e6);
    // Reusing the running total keeps the count equal to the +Inf bucket even if requests were
    // recorded meanwhile.
    out += fmt::format("vortank_http_request_duration_seconds_count{{endpoint=\"{}\"}} {}\n", endpoints_[e], cumulative);
  }
  out += "# HELP vortank_http_rate_limited_total Requests refused by the per-address rate limit.\n";
  out += "# TYPE vortank_http_rate_limited_total counter\n";
  out += fmt::format("vortank_http_rate_limited_total {}\n",
                     sum([](const Shard& s) -> const std::atomic<uint64_t>& { return s.rateLimited; }));
  for (const auto& g : gauges) {
    out += fmt::format("# HELP {} {}\n# TYPE {} gauge\n{} {}\n", g.name, g.help, g.name, g.name, g.value);
  }
  return out;
}

}  // namespace vt::server
