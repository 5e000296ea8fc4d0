#pragma once
// The HTTP side of the service: libmicrohttpd's epoll event loop on a pool of worker
// threads (so slow or idle clients cost a socket, not a thread), the game's two
// endpoints, /healthz and /readyz, the limits, and the request log.
//
//   GET /Vortank/randomName.php?userId=ID  ->  "name|skin"
//   GET /Vortank/ranking.php?userId=ID     ->  "top list_position/points"
//   GET /healthz                           ->  200 while the process serves
//   GET /readyz                            ->  200 while the database answers, else 503
//   GET / and /leaderboard                 ->  the top players as an HTML page
//   GET /leaderboard.css                   ->  its stylesheet
//   GET /api/leaderboard?limit=N           ->  the same as JSON (limit 1 to 100, default 100)
//   GET /metrics                           ->  Prometheus text, to loopback clients only, or
//                                              only on the separate metrics address
//
// HEAD answers like GET without the body. Unknown paths answer 404, other methods 405; a
// bad userId, a NUL byte in the target or a header, a folded header line, a Host with a
// blank in it, and an HTTP/1.1 request with no Host or more than one answer 400; too many requests from one address 429 with Retry-After; all with a
// short plain-text body.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/access_log.h"
#include "server/board.h"
#include "server/client_address.h"
#include "server/connections.h"
#include "server/leaderboard.h"
#include "server/metrics.h"
#include "server/rate_limit.h"
#include "server/store.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace vt::server {

struct ServiceOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 8765;             // 0 picks a free port (tests)
  unsigned threads = 0;             // 0: one per core
  unsigned maxConnections = 4096;
  unsigned perClientConnections = 256;
  unsigned timeoutSeconds = 10;     // an idle connection is closed after this
  unsigned requestTimeoutSeconds = 10;  // a request must arrive whole within this of its first byte
  size_t requestMemory = 16384;     // per connection: request line and headers must fit
  double rateLimit = 50;            // requests per second per address; 0 switches it off
  double rateBurst = 100;
  int refreshMs = 500;              // how often the store's revision is checked
  int readyCheckMs = 250;           // how often the database is asked whether it answers
  int drainMs = 5000;               // how long Stop() waits for requests in flight
  // Proxies whose X-Forwarded-For names the client ("10.0.0.1", "10.0.0.0/8"); none by
  // default, so nobody's header counts.
  std::vector<std::string> trustedProxies{};
  // "address:port" ("[::1]:9100") to serve /metrics on alone; empty: /metrics on the main
  // address, to loopback clients only.
  std::string metricsListen{};
  // Lets several processes listen on one port, the kernel sharing out the connections;
  // without it a port in use is an error.
  bool reusePort = false;
  std::vector<SkinLook> skinLooks{};  // the swatches of the leaderboard page
};

// libmicrohttpd writes a line for every bad connection, so a flood of bad requests would
// flood the log: a few lines a second go out, the rest are counted.
class LibraryLog {
 public:
  static constexpr unsigned kLinesPerSecond = 5;
  void Line(std::string_view text);
  // Writes the count held back in a second that has ended.
  void Flush();

 private:
  void Roll(int64_t second);
  std::mutex mutex_;
  int64_t second_ = -1;
  unsigned lines_ = 0;
  uint64_t held_ = 0;
};

class Service {
 public:
  Service(Board& board, Store& store, AccessLog& log, ServiceOptions options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Listens and serves; false (with a log line: "port N in use" when another process
  // has it) when the address cannot be bound.
  bool Start();
  uint16_t Port() const { return port_; }
  uint16_t MetricsPort() const { return metricsPort_; }
  // The database answered within the last 750 ms. Kept by a checker thread, so a hung
  // database never holds a request thread.
  bool Ready() const;
  // Stops accepting, lets requests in flight finish, then closes, all within drainMs.
  // False when a background thread was still inside a call to a database that does not
  // answer: it is left running, and the caller must end the process at once, without
  // tearing down the store.
  bool Stop();

  // Called by libmicrohttpd; public only for its C callbacks.
  struct Request;
  Request* Begin(const char* uri);
  int Handle(MHD_Connection* connection, Request* request, const char* method, const char* version);
  void End(Request* request);

 private:
  // Runs `work` every `ms` until Stop().
  void Every(int ms, const std::function<void()>& work);
  void CheckReady();
  // The key the rate limit counts: the peer, or the client behind a trusted proxy.
  std::string ClientOf(MHD_Connection* connection) const;
  bool OnMetricsAddress(MHD_Connection* connection) const;
  bool MetricsAllowed(MHD_Connection* connection) const;
  std::string MetricsText();

  Board& board_;
  Store& store_;
  AccessLog& log_;
  ServiceOptions options_;
  RateLimiter limiter_;
  Metrics metrics_;
  LeaderboardPage page_;
  TrustedProxies trusted_;
  LibraryLog libraryLog_;
  MHD_Daemon* daemon_ = nullptr;
  MHD_Daemon* metricsDaemon_ = nullptr;
  uint16_t port_ = 0;
  uint16_t metricsPort_ = 0;
  std::atomic<int64_t> inFlight_{0};
  std::mutex refreshMutex_;
  std::condition_variable refreshWake_;
  bool stopping_ = false;
  int threadsRunning_ = 0;  // under refreshMutex_
  std::condition_variable threadEnded_;
  std::thread refresher_;
  std::thread readyChecker_;
  std::thread guard_;
  std::unique_ptr<Connections> connections_;
  std::unique_ptr<Connections> metricsConnections_;  // of the metrics address, when it has one
  std::atomic<bool> draining_{false};
  std::atomic<int64_t> readyUntil_{0};  // steady-clock nanoseconds
  std::atomic<int64_t> refreshedAt_{0};  // steady-clock nanoseconds of the last good refresh
};

}  // namespace vt::server
