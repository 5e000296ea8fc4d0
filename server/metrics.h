#pragma once
// What /metrics reports, in the Prometheus text format: requests by endpoint and status,
// a latency histogram per endpoint, and the gauges the service fills in when asked.
// Counters are kept in shards picked by thread, so workers do not fight over one line.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt::server {

class Metrics {
 public:
  // The upper bounds of the latency histogram, in seconds.
  static constexpr std::array<double, 13> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                      0.025,  0.05,    0.1,    0.25,  0.5,    1.0};
  // `endpoints` names the label values; Record() takes an index into it.
  explicit Metrics(std::vector<std::string> endpoints);

  void Record(size_t endpoint, unsigned status, int64_t micros);
  void RateLimited();

  struct Gauge {
    std::string_view name, help;
    double value;
  };
  // The counters, then `gauges`, as one exposition.
  std::string Text(const std::vector<Gauge>& gauges) const;

 private:
  static constexpr unsigned kStatuses = 600;
  struct alignas(64) Shard {
    explicit Shard(size_t endpoints) : status(endpoints * kStatuses), buckets(endpoints * (kBuckets.size() + 1)),
                                       micros(endpoints) {}
    std::vector<std::atomic<uint64_t>> status;   // [endpoint][status]
    std::vector<std::atomic<uint64_t>> buckets;  // [endpoint][bucket], the last one +Inf
    std::vector<std::atomic<uint64_t>> micros;   // [endpoint]
    std::atomic<uint64_t> rateLimited{0};
  };
  Shard& Mine();

  std::vector<std::string> endpoints_;
  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace vt::server
