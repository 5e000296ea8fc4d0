// The game's HTTP client, with its real time-outs, against loopback servers that never
// answer, drip, stream forever, redirect elsewhere or send headers without end. Every
// request must end on its own with a connection error (the redirect: its 3xx answer,
// never followed), memory must stay bounded, and a normal request made at the same time
// must come back while the hostile ones still hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/http/http.h"
#include "tests/common/loopback_server.h"

namespace vt {
namespace {
using namespace std::chrono_literals;

// Accepts connections and hands each to `behave` on its own thread until destroyed.
class HostileServer {
 public:
  using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;
  explicit HostileServer(Behaviour behave) : behave_(std::move(behave)) {
    fd_ = test::ListenLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    thread_.join();
    for (auto& t : handlers_) t.join();
    close(fd_);
  }
  std::string Url(const std::string& path = "/Vortank/ranking.php?userId=a") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++accepted_;
      handlers_.emplace_back([this, c] {
        behave_(c, stop_);
        close(c);
      });
    }
  }

  Behaviour behave_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
  std::vector<std::thread> handlers_;
};

using test::SendAll;

// Sleeps in small steps so that the server's destructor never waits long.
bool Pause(const std::atomic<bool>& stop, std::chrono::milliseconds d) {
  for (auto end = std::chrono::steady_clock::now() + d; std::chrono::steady_clock::now() < end;) {
    if (stop) return false;
    std::this_thread::sleep_for(10ms);
  }
  return !stop;
}

// Until the client hangs up or the test ends.
void Repeat(int fd, const std::atomic<bool>& stop, const std::string& piece, std::chrono::milliseconds every) {
  while (SendAll(fd, piece) && (every.count() == 0 ? !stop.load() : Pause(stop, every))) {
  }
}

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Hostile {
  const char* name;
  HostileServer::Behaviour behave;
  bool hangs;              // would hold the request for ever without the client's time-outs
  // The connection error says this ("": any; libcurl words its header limits by version);
  // nullptr: an answer, not an error.
  const char* errorHas;
};

TEST(HostileServers, EveryRequestEndsAndTheGameGoesOn) {
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
  log::SetTerminal(false);
  HostileServer elsewhere([](int fd, const std::atomic<bool>&) {
    test::ReadRequestHead(fd);
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nstolen");
  });
  const std::string elsewhereUrl = elsewhere.Url("/steal");
  const Hostile hostiles[] = {
      {"silent after reading the request",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         Pause(stop, 60s);
       },
       true, "too slow"},
      {"drips the status line, a byte a second",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
         for (char c : head)
           if (!SendAll(fd, std::string(1, c)) || !Pause(stop, 1s)) return;
       },
       true, "too slow"},
      {"drips the body, a byte a second",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         if (SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) Repeat(fd, stop, "x", 1s);
       },
       true, "timed out"},
      {"endless chunked body, slow enough to stay under the cap",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         if (SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
           Repeat(fd, stop, "10\r\n0123456789abcdef\r\n", 100ms);
       },
       true, "timed out"},
      {"endless header line",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         if (SendAll(fd, "HTTP/1.1 200 OK\r\nX-Pad: ")) Repeat(fd, stop, std::string(16384, 'p'), 0ms);
       },
       false, ""},
      {"endless header lines",
       [](int fd, const std::atomic<bool>& stop) {
         test::ReadRequestHead(fd);
         if (SendAll(fd, "HTTP/1.1 200 OK\r\n")) Repeat(fd, stop, "X-Pad: " + std::string(200, 'p') + "\r\n", 0ms);
       },
       false, ""},
      {"302 to another server",
       [elsewhereUrl](int fd, const std::atomic<bool>&) {
         test::ReadRequestHead(fd);
         SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + elsewhereUrl + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved");
       },
       false, nullptr},
  };
  std::vector<std::unique_ptr<HostileServer>> servers;
  for (const auto& h : hostiles) servers.push_back(std::make_unique<HostileServer>(h.behave));
  test::LoopbackServer good;

  auto client = MakeCurlClient();  // the game's own time-outs
  const long rssBefore = ResidentKiB();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (auto& s : servers) requests.push_back(client->Get(s->Url()));
  auto normal = client->Get(good.Url("/ok"));

  bool normalWhileHanging = false;
  std::vector<double> endedAfter(requests.size(), -1);
  // Polls like the frame driver; the bound only guards against a hang of the test itself.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    client->Poll(frame / 60.0);
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool allDone = normal->done();
    bool hangersPending = true;
    for (size_t i = 0; i < requests.size(); ++i) {
      if (requests[i]->done() && endedAfter[i] < 0) endedAfter[i] = now;
      allDone = allDone && requests[i]->done();
      if (hostiles[i].hangs) hangersPending = hangersPending && !requests[i]->done();
    }
    if (normal->done() && hangersPending) normalWhileHanging = true;
    if (allDone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 60));
  }
  const long rssAfter = ResidentKiB();

  ASSERT_TRUE(normal->done());
  EXPECT_EQ(normal->result().body, "hello");
  EXPECT_TRUE(normalWhileHanging) << "the normal request waited for the hostile ones";
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(hostiles[i].name);
    ASSERT_TRUE(requests[i]->done()) << "still running: only a time-out of the client can end it";
    const HttpResult& r = requests[i]->result();
    std::cout << "hostile server \"" << hostiles[i].name << "\": ended after " << endedAfter[i] << " s, "
              << (r.connectionError ? "connection error: " + r.error : "status " + std::to_string(r.status)) << "\n";
    if (!hostiles[i].errorHas) {
      EXPECT_FALSE(r.connectionError) << r.error;
      EXPECT_EQ(r.status, 302);
      EXPECT_EQ(r.body, "moved");
      continue;
    }
    EXPECT_TRUE(r.connectionError);
    EXPECT_NE(r.error.find(hostiles[i].errorHas), std::string::npos) << r.error;
    EXPECT_LE(r.body.size(), HttpOptions{}.maxBody);
  }
  EXPECT_EQ(elsewhere.accepted(), 0) << "the redirect was followed";
  EXPECT_LT(rssAfter - rssBefore, 32 * 1024) << "resident memory grew from " << rssBefore << " to " << rssAfter << " KiB";
}

}  // namespace
}  // namespace vt
