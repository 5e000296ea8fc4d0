// The service under hostile clients and a hung database: each case reproduces an attack
// that once worked and checks the service keeps answering.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/engine/log.h"
#include "server/board.h"
#include "server/service.h"
#include "tests/server/http_client.h"

namespace vt::server {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::Get;

const std::vector<std::string> kSkins = {"base", "red", "gold"};

fs::path TempDir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("vt-hardening-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A PostgreSQL cluster of this test's own, so freezing it stops nobody else's tests.
class ThrowawayCluster {
 public:
  explicit ThrowawayCluster(fs::path state) : state_(std::move(state)) {
    fs::create_directories(state_);
    std::string cmd = std::string(VT_SOURCE_DIR) + "/scripts/service-db start " + state_.string() + " >" +
                      (state_ / "start.log").string() + " 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      why_ = ReadAll(state_ / "start.log");
      return;
    }
    conninfo_ = ReadAll(state_ / "conninfo");
    while (!conninfo_.empty() && conninfo_.back() == '\n') conninfo_.pop_back();
    std::ifstream pid(fs::path(ReadAll(state_ / "cluster").substr(0, ReadAll(state_ / "cluster").find('\n'))) /
                      "data" / "postmaster.pid");
    pid >> postmaster_;
  }
  ~ThrowawayCluster() {
    Signal(SIGCONT);
    std::string cmd = std::string(VT_SOURCE_DIR) + "/scripts/service-db stop " + state_.string() + " >/dev/null 2>&1";
    (void)!std::system(cmd.c_str());
  }
  bool Up() const { return !conninfo_.empty() && postmaster_ > 0; }
  const std::string& Why() const { return why_; }
  const std::string& Conninfo() const { return conninfo_; }
  // The postmaster and every backend, as a hung host would leave them.
  void Signal(int sig) {
    if (postmaster_ <= 0) return;
    kill(postmaster_, sig);
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream stat(e.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      char state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (ppid == postmaster_) kill(std::stoi(e.path().filename().string()), sig);
    }
  }

 private:
  fs::path state_;
  std::string conninfo_, why_;
  pid_t postmaster_ = 0;
};

// The service binary in a child process, its log in a file.
class ServiceProcess {
 public:
  ServiceProcess(const std::vector<std::string>& args, fs::path log) : log_(std::move(log)) {
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      // Under AddressSanitizer freed memory waits in a quarantine that reads as growth.
      std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
      asan += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(VT_SERVICE_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ServiceProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  // The port from the "listening on" line; 0 when the process ended or took too long.
  uint16_t WaitListening(std::chrono::seconds within = 60s) {
    auto until = Clock::now() + within;
    while (Clock::now() < until) {
      std::string text = ReadAll(log_);
      if (auto at = text.find("listening on "); at != std::string::npos) {
        auto port = text.find(" port ", at);
        if (port != std::string::npos) return static_cast<uint16_t>(std::atoi(text.c_str() + port + 6));
      }
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return 0;
      }
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }
  long RssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  void Signal(int sig) const { kill(pid_, sig); }
  // The exit status, or -1 when killed by a signal.
  int Wait() {
    if (!exited_) waitpid(pid_, &status_, 0);
    exited_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string Log() const { return ReadAll(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

size_t EnvCount(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// `count` requests with a header line that has no colon, each on its own connection.
void SendBadRequests(uint16_t port, size_t count) {
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (next++ < count) testing::SendRaw(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", 5000);
    });
  for (auto& t : threads) t.join();
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// VT_BAD_REQUESTS=1000000 for the full flood.
TEST(BadRequests, AFloodOfMalformedHeadersLeavesTheMemoryWhereItWas) {
  auto dir = TempDir("flood");
  ServiceProcess service({"--port", "0", "--threads", "2", "--access-log", "off", "--database",
                          (dir / "players.sqlite").string()},
                         dir / "service.log");
  uint16_t port = service.WaitListening();
  ASSERT_NE(port, 0) << service.Log();
  SendBadRequests(port, 2000);  // warm up: threads, arenas, the library's pools
  long before = service.RssKb();
  size_t count = EnvCount("VT_BAD_REQUESTS", 30000);
  auto t0 = Clock::now();
  SendBadRequests(port, count);
  double seconds = Seconds(Clock::now() - t0);
  long after = service.RssKb();
  EXPECT_EQ(Get(port, "/healthz").status, 200);
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
  size_t lines = CountOf(service.Log(), "service: http:");
  std::printf("%zu bad requests in %.1f s: resident set %ld kB -> %ld kB (%+ld kB), %zu library log lines\n", count,
              seconds, before, after, after - before, lines);
  EXPECT_LT(after - before, 3 * 1024) << "the resident set grew with the bad requests";
  EXPECT_LT(lines, count / 10) << "one log line per bad request";
  fs::remove_all(dir);
}

TEST(HungDatabase, ReadinessLapsesWhileTheGamesAnswersKeepComing) {
  log::SetTerminal(false);
  auto dir = TempDir("frozen");
  ThrowawayCluster pg(dir / "pg");
  if (!pg.Up()) GTEST_SKIP() << "PostgreSQL could not start: " << pg.Why();
  auto store = OpenStore({.database = pg.Conninfo(), .connections = 4, .queryTimeoutMs = 2000});
  ASSERT_NE(store, nullptr);
  std::vector<Player> players = {{"a", "Alpha", 30, "base"}, {"b", "Bravo", 20, "red"}, {"c", "Charlie", 10, "gold"}};
  ASSERT_TRUE(store->Upsert(players));
  Board board(*store, kSkins, 10);
  ASSERT_TRUE(board.Refresh(true));
  AccessLog log("off");
  Service service(board, *store, log, {.port = 0, .threads = 2, .rateLimit = 0});
  ASSERT_TRUE(service.Start());
  uint16_t port = service.Port();
  ASSERT_EQ(Get(port, "/readyz").status, 200);

  pg.Signal(SIGSTOP);
  auto frozen = Clock::now();
  double notReadyAfter = -1, slowest = 0;
  int unanswered = 0;
  while (Clock::now() - frozen < 4s) {
    for (std::string target : {"/readyz", "/Vortank/ranking.php?userId=b", "/Vortank/randomName.php?userId=a"}) {
      auto t0 = Clock::now();
      auto reply = Get(port, target, 1000);
      slowest = std::max(slowest, Seconds(Clock::now() - t0));
      if (reply.status == 0) ++unanswered;
      if (target == "/readyz" && reply.status == 503 && notReadyAfter < 0) notReadyAfter = Seconds(Clock::now() - frozen);
      if (target != "/readyz") {
        EXPECT_EQ(reply.status, 200) << target;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  // Every database call gives up on a silent server.
  auto t0 = Clock::now();
  auto ping = std::async(std::launch::async, [&] { return store->Ping(); });
  bool pingReturned = ping.wait_for(10s) == std::future_status::ready;
  double pingSeconds = Seconds(Clock::now() - t0);
  std::printf("database frozen: /readyz 503 after %.2f s; slowest answer %.3f s; %d unanswered within 1 s; "
              "a ping %s after %.1f s\n",
              notReadyAfter, slowest, unanswered, pingReturned ? "failed" : "still waiting", pingSeconds);
  EXPECT_TRUE(pingReturned) << "a call on a frozen database must time out";
  EXPECT_EQ(unanswered, 0);
  EXPECT_GE(notReadyAfter, 0) << "/readyz never answered 503";
  EXPECT_LT(notReadyAfter, 2.0);

  pg.Signal(SIGCONT);
  bool pinged = ping.get();
  EXPECT_FALSE(pingReturned && pinged) << "a ping on a frozen database cannot succeed";
  auto thawed = Clock::now();
  while (Get(port, "/readyz", 1000).status != 200 && Clock::now() - thawed < 20s) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Get(port, "/readyz").status, 200) << "ready again once the database answers";
  service.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::server
