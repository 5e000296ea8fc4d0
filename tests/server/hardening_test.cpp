// The service under hostile clients and a hung database: each case reproduces an attack
// that once worked and checks the service keeps answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
