// The service under hostile clients and a hung database: each case reproduces an attack
// that once worked and checks the service keeps answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/engine/log.h"
#include "server/board.h"
#include "server/service.h"
#include "tests/common/http_client.h"

namespace vt::server {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::Get;

// The skin list given to each board built in this process; the players stored by those tests carry
// only skins from it.
const std::vector<std::string> kSkins = {"base", "red", "gold"};

// The process id keeps runs side by side apart. Whatever stands at the path is deleted first, so a
// second call with the same name in one process wipes the first caller's folder.
fs::path TempDir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("vt-hardening-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A PostgreSQL cluster of this test's own, so freezing it stops nobody else's tests.
class ThrowawayCluster {
 public:
  // Does not throw when the database cannot start: `conninfo_` stays empty, Up() answers false and
  // Why() holds the script's output, which lets the test skip itself.
  explicit ThrowawayCluster(fs::path state) : state_(std::move(state)) {
    fs::create_directories(state_);
    std::string cmd = std::string(VT_SOURCE_DIR) + "/scripts/service-db start " + state_.string() + " >" +
                      (state_ / "start.log").string() + " 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      why_ = ReadAll(state_ / "start.log");
      return;
    }
    // The string goes to OpenStore as a connection string, so the newlines that end the file are
    // stripped.
    conninfo_ = ReadAll(state_ / "conninfo");
    while (!conninfo_.empty() && conninfo_.back() == '\n') conninfo_.pop_back();
    // The first line of `cluster` is the cluster's folder, and the first number in PostgreSQL's
    // postmaster.pid is the postmaster's process id. If the file cannot be opened, `postmaster_`
    // stays 0 and Up() is false.
    std::ifstream pid(fs::path(ReadAll(state_ / "cluster").substr(0, ReadAll(state_ / "cluster").find('\n'))) /
                      "data" / "postmaster.pid");
    pid >> postmaster_;
  }
  ~ThrowawayCluster() { Stop(); }
  // Before the test removes its folder: the stop reads the cluster's path from it.
  void Stop() {
    // Both the test and the destructor call this; the flag makes the second call do nothing, by
    // which time the state folder may be gone.
    if (stopped_) return;
    stopped_ = true;
    // Stopped processes cannot act on a shutdown request, so a cluster still frozen by the test is
    // woken before the script asks it to stop.
    Signal(SIGCONT);
    std::string cmd = std::string(VT_SOURCE_DIR) + "/scripts/service-db stop " + state_.string() + " >/dev/null 2>&1";
    (void)!std::system(cmd.c_str());
  }
  bool Up() const { return !conninfo_.empty() && postmaster_ > 0; }
  const std::string& Why() const { return why_; }
  const std::string& Conninfo() const { return conninfo_; }
  // The postmaster and every backend, as a hung host would leave them.
  void Signal(int sig) {
    // kill() with process id 0 would signal the test's own process group.
    if (postmaster_ <= 0) return;
    // The postmaster comes first: once it is stopped it forks no new backend while /proc is being
    // walked.
    kill(postmaster_, sig);
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream stat(e.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      char state;
      pid_t ppid = 0;
      // For `812 (a b) S 790 ...` the text after the last ')' is ` S 790 ...`, which gives state S
      // and parent 790.
      rest >> state >> ppid;
      // PostgreSQL's server processes are direct children of the postmaster, so one level is
      // enough. The name is turned into a number only after the parent matched, so entries of
      // /proc that are not processes never reach stoi.
      if (ppid == postmaster_) kill(std::stoi(e.path().filename().string()), sig);
    }
  }

 private:
  fs::path state_;
  std::string conninfo_, why_;
  // 0 until the process id has been read; Signal() and Up() both take 0 as "no cluster".
  pid_t postmaster_ = 0;
  bool stopped_ = false;
};

// The service binary in a child process, its log in a file.
class ServiceProcess {
 public:
  // Returns as soon as the child is forked, before the service can answer; WaitListening() or one
  // of the waits has to follow.
  ServiceProcess(const std::vector<std::string>& args, fs::path log, const std::string& input = "/dev/null")
      : log_(std::move(log)) {
    pid_ = fork();
    if (pid_ == 0) {
      // Truncating lets several processes in turn use one log path, each leaving only its own
      // output. Standard output and error share this descriptor, and so one file offset, which
      // keeps them from overwriting each other.
      int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      dup2(open(input.c_str(), O_RDONLY), 0);
      // Under AddressSanitizer freed memory waits in a quarantine that reads as growth.
      std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
      // Appended to the caller's options rather than replacing them, so those still reach the
      // service.
      asan += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      // The pointers borrow from `args`, which is enough because execv copies the strings into the
      // new program. The list must end in a null pointer.
      std::vector<char*> argv{const_cast<char*>(VT_SERVICE_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and buffered output the child
      // inherited from the test process; 127 is the shell's status for a command that could not be
      // run.
      _exit(127);
    }
  }
  // A test that leaves early through a failed ASSERT still ends here, so no service outlives it. A
  // child already reaped is left alone, since its process id may belong to another process by
  // then.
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
        // The search starts at the "listening on" text, so an earlier " port " in the log is not
        // taken. The 6 skips " port " itself: from "listening on x port 4711" atoi reads 4711.
        auto port = text.find(" port ", at);
        if (port != std::string::npos) return static_cast<uint16_t>(std::atoi(text.c_str() + port + 6));
      }
      // A service that failed to start is noticed here at once instead of after the full wait.
      // waitpid hands out an exit status once, so it is kept and `exited_` stops Wait() from
      // asking again.
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return 0;
      }
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }
  // Reads the resident set from the kernel's status file: "VmRSS:    5124 kB" gives 5124. Answers
  // -1 when the process or the line is gone.
  long RssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  void Signal(int sig) const { kill(pid_, sig); }
  // The exit status, or -1 when killed by a signal.
  int Wait() {
    // Blocks without a limit. Later calls return the same result from the stored status, because a
    // reaped child cannot be waited for twice.
    if (!exited_) waitpid(pid_, &status_, 0);
    exited_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  // The exit status, or nullopt (and the process killed) when it runs on past `within`.
  std::optional<int> WaitWithin(std::chrono::seconds within) {
    // waitpid has no timeout of its own, so the exit is polled every 20 ms until the deadline.
    auto until = Clock::now() + within;
    while (Clock::now() < until) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    kill(pid_, SIGKILL);
    // Reaps the killed child. The caller gets nullopt and not -1, so a process that ran too long
    // can be told from one that died of a signal by itself.
    Wait();
    return std::nullopt;
  }
  std::string Log() const { return ReadAll(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  // The raw value from waitpid, meaningful only once `exited_` is true.
  int status_ = 0;
  bool exited_ = false;
};

// Unset and empty both give the fallback; text that does not start with a number gives 0, as
// strtoul does.
size_t EnvCount(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// `count` requests with a header line that has no colon, each on its own connection.
void SendBadRequests(uint16_t port, size_t count) {
  std::vector<std::thread> threads;
  // A shared ticket counter: each value below `count` goes to exactly one thread, so the four
  // together send `count` requests however the work falls between them.
  std::atomic<size_t> next{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (next++ < count) testing::SendRaw(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", 5000);
    });
  // The threads hold references to `next`, `count` and `port`, so all must end before this
  // function returns.
  for (auto& t : threads) t.join();
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" occurs twice in
// "aaa".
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
  // Measured after the warm-up, so memory the service takes once and keeps is not mistaken for
  // growth per request.
  long before = service.RssKb();
  size_t count = EnvCount("VT_BAD_REQUESTS", 30000);
  auto t0 = Clock::now();
  SendBadRequests(port, count);
  double seconds = Seconds(Clock::now() - t0);
  long after = service.RssKb();
  EXPECT_EQ(Get(port, "/healthz").status, 200);
  // The log is counted only after a clean exit, when nothing more can be written to it.
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
  size_t lines = CountOf(service.Log(), "service: http:");
  std::printf("%zu bad requests in %.1f s: resident set %ld kB -> %ld kB (%+ld kB), %zu library log lines\n", count,
              seconds, before, after, after - before, lines);
  // 3 MB over the default 30000 requests allows about 104 bytes each, so even a small leak per
  // request goes over it.
  EXPECT_LT(after - before, 3 * 1024) << "the resident set grew with the bad requests";
  // The count covers the whole log, warm-up included. With the default flood the limit is 3000
  // lines, where one line per request would give 32000.
  EXPECT_LT(lines, count / 10) << "one log line per bad request";
  fs::remove_all(dir);
}

// VT_START_ROUNDS sets the rounds.
TEST(Starting, TwoInstancesOnAFreshFileSeedItOnceAndBothServe) {
  auto dir = TempDir("start");
  size_t rounds = EnvCount("VT_START_ROUNDS", 30), seededTwice = 0, failedToStart = 0;
  for (size_t round = 0; round < rounds; ++round) {
    // A new file each round, so both processes meet a database that does not exist yet.
    auto db = dir / ("players-" + std::to_string(round) + ".sqlite");
    // Held by pointer because a copy of a ServiceProcess would share its child, and destroying
    // either one would kill it.
    std::vector<std::unique_ptr<ServiceProcess>> both;
    for (int i = 0; i < 2; ++i)
      both.push_back(std::make_unique<ServiceProcess>(
          std::vector<std::string>{"--port", "0", "--threads", "1", "--access-log", "off", "--seed-if-empty", "5000",
                                   "--database", db.string()},
          dir / ("service-" + std::to_string(round) + "-" + std::to_string(i) + ".log")));
    // Both processes were started before the first is waited for, which is what lets them race to
    // create and seed the file.
    for (auto& p : both) {
      uint16_t port = p->WaitListening();
      if (port == 0 || Get(port, "/Vortank/ranking.php?userId=x", 5000).status != 200) {
        ++failedToStart;
        ADD_FAILURE() << "round " << round << ": " << p->Log();
      }
      p->Signal(SIGTERM);
      p->Wait();
    }
    // Opened after both services have exited, so the count is the final state of the file.
    auto store = OpenStore({.database = db.string(), .connections = 1});
    ASSERT_NE(store, nullptr);
    if (store->Count() != 5000) ++seededTwice;
    EXPECT_EQ(store->Count(), 5000) << "round " << round;
  }
  std::printf("%zu rounds of two instances on a fresh file: seeded twice in %zu, an instance failed in %zu\n", rounds,
              seededTwice, failedToStart);
  fs::remove_all(dir);
}

TEST(Starting, ASecondInstanceOnAPortInUseFailsUnlessBothShareIt) {
  auto dir = TempDir("port");
  struct Case {
    std::string name;
    std::vector<std::string> flag;
    bool secondServes;
  } cases[] = {{"without --reuse-port", {}, false}, {"both with --reuse-port", {"--reuse-port"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = [&](const std::string& port, const std::string& db) {
      std::vector<std::string> a{"--port", port, "--threads", "1", "--access-log", "off", "--database",
                                 (dir / db).string()};
      a.insert(a.end(), c.flag.begin(), c.flag.end());
      return a;
    };
    // Logs of their own per case: the port is read from the log.
    std::string tag = c.flag.empty() ? "alone" : "shared";
    ServiceProcess first(args("0", "first.sqlite"), dir / ("first-" + tag + ".log"));
    uint16_t port = first.WaitListening();
    ASSERT_NE(port, 0) << first.Log();
    ServiceProcess second(args(std::to_string(port), "second.sqlite"), dir / ("second-" + tag + ".log"));
    if (c.secondServes) {
      EXPECT_EQ(second.WaitListening(), port) << second.Log();
      second.Signal(SIGTERM);
      EXPECT_EQ(second.Wait(), 0);
    } else {
      EXPECT_EQ(second.WaitWithin(20s), std::optional<int>(1)) << second.Log();
      EXPECT_NE(second.Log().find("port " + std::to_string(port) + " in use"), std::string::npos) << second.Log();
    }
    EXPECT_EQ(Get(port, "/healthz").status, 200) << "the first instance serves on";
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
  }
  fs::remove_all(dir);
}

TEST(AdminImport, WhatIsNotAFileOfPlayersExitsNonZeroAndImportsNothing) {
  auto dir = TempDir("import");
  auto db = (dir / "players.sqlite").string();
  {
    // The inner scope closes both files, so their text is written out before a child process reads
    // it. The row for a2 has a quote inside an unquoted field and is the one that must be dropped.
    std::ofstream good(dir / "good.csv");
    good << "id,name,points,skin\na1,Ann,5,base\na2,Bo\"b,6,base\na3,Cy,7,base\n";
    std::ofstream text(dir / "notes.txt");
    text << "These are notes,\nnot players.\n";
  }
  struct Case {
    // `file` is the import argument, where "-" means standard input; `input` is what the child
    // gets as standard input.
    std::string name, file, input;
    int exit;
  } cases[] = {
      {"a folder", dir.string(), "/dev/null", 1},
      {"a device that never ends", "/dev/zero", "/dev/null", 1},
      {"endless NUL bytes on standard input", "-", "/dev/zero", 1},
      {"a text that holds no player", (dir / "notes.txt").string(), "/dev/null", 1},
      {"players with one bad row", (dir / "good.csv").string(), "/dev/null", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one database, so anything a refused input left behind would show in the
    // count at the end.
    ServiceProcess admin({"--database", db, "import", c.file}, dir / "import.log", c.input);
    // The time limit is what catches an import that reads an endless input for ever.
    auto exit = admin.WaitWithin(20s);
    ASSERT_TRUE(exit) << "still reading after 20 s";
    EXPECT_EQ(*exit, c.exit) << admin.Log();
  }
  auto store = OpenStore({.database = db, .connections = 1});
  ASSERT_NE(store, nullptr);
  // Ann and Cy; the row with the stray quote is skipped although that import exits with 0.
  EXPECT_EQ(store->Count(), 2) << "only the good rows of the one players file";
  fs::remove_all(dir);
}

TEST(HungDatabase, ReadinessLapsesWhileTheGamesAnswersKeepComing) {
  log::SetTerminal(false);
  auto dir = TempDir("frozen");
  ThrowawayCluster pg(dir / "pg");
  // A machine where PostgreSQL cannot start skips the test instead of failing it.
  if (!pg.Up()) GTEST_SKIP() << "PostgreSQL could not start: " << pg.Why();
  auto store = OpenStore({.database = pg.Conninfo(), .connections = 4, .queryTimeoutMs = 2000});
  ASSERT_NE(store, nullptr);
  std::vector<Player> players = {{"a", "Alpha", 30, "base"}, {"b", "Bravo", 20, "red"}, {"c", "Charlie", 10, "gold"}};
  ASSERT_TRUE(store->Upsert(players));
  Board board(*store, kSkins, 10);
  // Fills the board while the database still answers; the ranking and name requests below rely on
  // that.
  ASSERT_TRUE(board.Refresh(true));
  AccessLog log("off");
  Service service(board, *store, log, {.port = 0, .threads = 2, .rateLimit = 0});
  ASSERT_TRUE(service.Start());
  uint16_t port = service.Port();
  ASSERT_EQ(Get(port, "/readyz").status, 200);

  // SIGSTOP leaves the sockets open, so the database looks connected but silent. Killing it would
  // close the connections and fail the calls at once, which is a different case.
  pg.Signal(SIGSTOP);
  auto frozen = Clock::now();
  // -1 stands for "no 503 seen yet"; only the first one sets the time.
  double notReadyAfter = -1, slowest = 0;
  int unanswered = 0;
  while (Clock::now() - frozen < 4s) {
    for (std::string target : {"/readyz", "/Vortank/ranking.php?userId=b", "/Vortank/randomName.php?userId=a"}) {
      auto t0 = Clock::now();
      auto reply = Get(port, target, 1000);
      slowest = std::max(slowest, Seconds(Clock::now() - t0));
      // Status 0 means no usable reply came within the 1000 ms given to Get.
      if (reply.status == 0) ++unanswered;
      if (target == "/readyz" && reply.status == 503 && notReadyAfter < 0) notReadyAfter = Seconds(Clock::now() - frozen);
      // /readyz may answer 200 or 503 during the freeze, but the game's own requests must stay at
      // 200 throughout.
      if (target != "/readyz") {
        EXPECT_EQ(reply.status, 200) << target;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  // Every database call gives up on a silent server.
  auto t0 = Clock::now();
  // Runs on its own thread so that a ping that never returns shows up as a failed wait and does
  // not hang the test. The 10 s allowed are well above the store's 2000 ms query timeout.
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

  // Thaw before ping.get(): a ping still waiting on the frozen server could otherwise block get()
  // without end.
  pg.Signal(SIGCONT);
  bool pinged = ping.get();
  // Only a ping that came back during the freeze has to have failed; one that was still waiting
  // may succeed after the thaw.
  EXPECT_FALSE(pingReturned && pinged) << "a ping on a frozen database cannot succeed";
  auto thawed = Clock::now();
  while (Get(port, "/readyz", 1000).status != 200 && Clock::now() - thawed < 20s) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Get(port, "/readyz").status, 200) << "ready again once the database answers";
  service.Stop();
  pg.Stop();
  fs::remove_all(dir);
}

// The refresher and the readiness check sit in calls to the frozen database, which give
// up only after their own time-out (10 s); a stop waits for them no longer than it waits
// for requests in flight (5 s).
TEST(HungDatabase, SigtermEndsWithinTheDrainTimeOut) {
  auto dir = TempDir("frozen-stop");
  ThrowawayCluster pg(dir / "pg");
  if (!pg.Up()) GTEST_SKIP() << "PostgreSQL could not start: " << pg.Why();
  ServiceProcess service({"--port", "0", "--threads", "1", "--access-log", "off", "--refresh-ms", "20",
                          "--seed-if-empty", "20", "--database", pg.Conninfo()},
                         dir / "service.log");
  uint16_t port = service.WaitListening();
  ASSERT_NE(port, 0) << service.Log();
  ASSERT_EQ(Get(port, "/readyz").status, 200);
  pg.Signal(SIGSTOP);
  std::this_thread::sleep_for(200ms);  // both threads are inside a call by now
  auto t0 = Clock::now();
  service.Signal(SIGTERM);
  auto exit = service.WaitWithin(8s);
  std::printf("SIGTERM with the database frozen: %s after %.1f s\n", exit ? "exited" : "still running",
              Seconds(Clock::now() - t0));
  EXPECT_EQ(exit, std::optional<int>(0)) << service.Log();
  pg.Stop();
  fs::remove_all(dir);
}

// A service on a fresh SQLite file in this process.
struct LocalService {
  explicit LocalService(const std::string& name, ServiceOptions o = {.port = 0, .threads = 2, .rateLimit = 0})
      : dir(TempDir(name)) {
    store = OpenStore({.database = (dir / "players.sqlite").string(), .connections = 3});
    std::vector<Player> players = {{"a", "Alpha", 30, "base"}, {"b", "Bravo", 20, "red"}};
    // EXPECT is used because googletest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(store && store->Upsert(players));
    board = std::make_unique<Board>(*store, kSkins, 10);
    board->Refresh(true);
    service = std::make_unique<Service>(*board, *store, log, o);
    EXPECT_TRUE(service->Start());
  }
  ~LocalService() {
    // Torn down by hand in reverse order of construction, since members would otherwise be
    // destroyed only after this body, with the folder already removed under an open database.
    service.reset();
    board.reset();
    store.reset();
    fs::remove_all(dir);
  }
  uint16_t Port() const { return service->Port(); }

  fs::path dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<Board> board;
  AccessLog log{"off"};
  std::unique_ptr<Service> service;
};

TEST(Conformance, HostNulAndHeadAreAnsweredAsHttpWants) {
  log::SetTerminal(false);
  LocalService local("conformance");
  const std::string close = "Connection: close\r\n\r\n";
  struct Case {
    std::string raw;
    int status;
  } cases[] = {
      {"GET /healthz HTTP/1.1\r\n" + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n" + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nhost: a\r\n" + close, 400},
      {"GET /healthz HTTP/1.0\r\n\r\n", 200},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\n" + close, 200},
      {"GET /Vortank/ranking.php?userId=ab%00cd HTTP/1.1\r\nHost: a\r\n" + close, 400},
      {"GET /Vortank/ranking.php?userId=a&x=%00 HTTP/1.1\r\nHost: a\r\n" + close, 400},
      {"GET /Vortank/ranking.php?userId=ab\0cd HTTP/1.1\r\nHost: a\r\n"s + close, 400},
      {"GET /healthz\0/x HTTP/1.1\r\nHost: a\r\n"s + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a b\r\n" + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nX-Long: one\r\n two\r\n" + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nX-Long: one\r\n\ttwo\r\n" + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nX-Nul: a\0b\r\n"s + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a\0b\r\n"s + close, 400},
      {"GET /healthz HTTP/1.1\r\nHost: a:8765\r\n" + close, 200},
      {"GET /healthz HTTP/1.1\r\nHost: [::1]:8765\r\n" + close, 200},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nX-Empty:\r\nX-Blank:   \r\nX-B:c  \r\n" + close, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(testing::SendRaw(local.Port(), c.raw, 5000).status, c.status);
  }
  for (std::string target : {"/Vortank/ranking.php?userId=b", "/healthz", "/nothing"}) {
    SCOPED_TRACE(target);
    auto get = Get(local.Port(), target);
    auto head = testing::SendRaw(local.Port(), "HEAD " + target + " HTTP/1.1\r\nHost: a\r\n" + close, 5000);
    EXPECT_EQ(head.status, get.status);
    EXPECT_EQ(head.body, "");
    EXPECT_NE(head.head.find("Content-Length: " + std::to_string(get.body.size())), std::string::npos) << head.head;
  }
  auto post = testing::SendRaw(local.Port(), "POST /healthz HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n" + close, 5000);
  EXPECT_EQ(post.status, 405);
  EXPECT_NE(post.head.find("Allow: GET, HEAD"), std::string::npos);
}

// Reads one answer off a kept-alive connection: the head, then Content-Length bytes.
testing::HttpReply ReadOne(int fd) {
  std::string all;
  char buf[4096];
  // npos means the head is not complete yet; afterwards this is the total number of bytes to wait
  // for.
  size_t need = std::string::npos;
  while (need == std::string::npos || all.size() < need) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    all.append(buf, static_cast<size_t>(n));
    // Searched in everything received so far, since the blank line may be split over two reads.
    size_t split = all.find("\r\n\r\n");
    if (split != std::string::npos && need == std::string::npos) {
      // A match past the end of the head lies in the body and does not count.
      auto at = all.find("Content-Length: ");
      if (at == std::string::npos || at > split) return {};
      // 4 for the blank line and 16 for "Content-Length: ". A head of 80 bytes with length 12
      // gives 80 + 4 + 12 = 96.
      need = split + 4 + std::strtoul(all.c_str() + at + 16, nullptr, 10);
    }
  }
  return testing::ParseReply(all);
}

// VT_DRAIN_CONNECTIONS sets how many kept-alive connections are open at SIGTERM.
TEST(Stopping, EveryRequestReceivedBeforeSigtermIsAnswered) {
  auto dir = TempDir("drain");
  ServiceProcess service({"--port", "0", "--threads", "1", "--access-log", "off", "--rate-limit", "0",
                          "--per-client-connections", "4096", "--seed-if-empty", "50", "--database",
                          (dir / "players.sqlite").string()},
                         dir / "service.log");
  uint16_t port = service.WaitListening();
  ASSERT_NE(port, 0) << service.Log();
  size_t count = EnvCount("VT_DRAIN_CONNECTIONS", 1000);
  const std::string request = "GET /Vortank/ranking.php?userId=x HTTP/1.1\r\nHost: a\r\n\r\n";
  std::vector<int> fds;
  // A full round trip on each connection first, which proves the service has accepted it and keeps
  // it open. Otherwise a connection still waiting to be accepted at the signal would blur the
  // result.
  for (size_t i = 0; i < count; ++i) {
    int fd = testing::Connect(port, 10000);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ASSERT_EQ(ReadOne(fd).status, 200) << "kept alive";
    fds.push_back(fd);
  }
  // The second request on each, all in before the signal.
  for (int fd : fds) ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  service.Signal(SIGTERM);
  size_t answered = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    // Read only after the signal, so these are the replies the service sent while stopping or just
    // before.
    bool ok = ReadOne(fds[i]).status == 200;
    answered += ok;
    close(fds[i]);
  }
  EXPECT_EQ(service.Wait(), 0);
  std::printf("SIGTERM with %zu kept-alive connections each holding a request: %zu answered\n", count, answered);
  EXPECT_EQ(answered, count);
  fs::remove_all(dir);
}


// Clients that each open a connection, send one whole request and read the answer, all at
// once, from 50 loopback addresses (under the per-address cap). Counts the answers, and
// the connections closed or refused before one came.
struct BurstResult {
  size_t answered = 0, lost = 0;
};

BurstResult Burst(uint16_t port, size_t count, std::chrono::seconds within) {
  const std::string request = "GET /Vortank/ranking.php?userId=x HTTP/1.1\r\nHost: a\r\n\r\n";
  struct One {
    int fd = -1;
    bool sent = false;
    std::string got;
  };
  std::vector<One> all(count);
  int ep = epoll_create1(0);
  BurstResult result;
  size_t open = 0;
  for (size_t i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000001u + static_cast<uint32_t>(i % 50));
    to.sin_addr.s_addr = htonl(0x7f000001u);
    to.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
      if (fd >= 0) close(fd);
      ++result.lost;
      continue;
    }
    all[i].fd = fd;
    epoll_event ev{EPOLLOUT | EPOLLIN | EPOLLRDHUP, {.u64 = i}};
    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    ++open;
  }
  // An answered connection stays open, kept alive as the game's client leaves it, so
  // the service has to close idle ones to make room.
  std::vector<int> kept;
  auto finish = [&](One& o, bool answered) {
    epoll_ctl(ep, EPOLL_CTL_DEL, o.fd, nullptr);
    if (answered) {
      kept.push_back(o.fd);
    } else {
      close(o.fd);
    }
    o.fd = -1;
    --open;
    ++(answered ? result.answered : result.lost);
  };
  auto until = Clock::now() + within;
  std::vector<epoll_event> events(1024);
  while (open > 0 && Clock::now() < until) {
    int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
    for (int k = 0; k < n; ++k) {
      One& o = all[events[k].data.u64];
      if (o.fd < 0) continue;
      if (!o.sent && (events[k].events & EPOLLOUT)) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(o.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0 || send(o.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
          finish(o, false);
          continue;
        }
        o.sent = true;
        epoll_event ev{EPOLLIN | EPOLLRDHUP, {.u64 = events[k].data.u64}};
        epoll_ctl(ep, EPOLL_CTL_MOD, o.fd, &ev);
      }
      if (!(events[k].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) continue;
      char buf[4096];
      ssize_t got;
      while ((got = recv(o.fd, buf, sizeof buf, 0)) > 0) o.got.append(buf, static_cast<size_t>(got));
      auto reply = testing::ParseReply(o.got);
      auto length = reply.head.find("Content-Length: ");
      if (reply.status == 200 && length != std::string::npos &&
          reply.body.size() >= std::strtoul(reply.head.c_str() + length + 16, nullptr, 10)) {
        finish(o, true);
      } else if (got == 0 || (got < 0 && errno != EAGAIN)) {
        finish(o, false);
      }
    }
  }
  for (auto& o : all)
    if (o.fd >= 0) finish(o, false);
  for (int fd : kept) close(fd);
  close(ep);
  return result;
}

// VT_BURST_CONNECTIONS sets the size (10,000 by default: the test's file limit must allow
// as many, plus the service's own cap).
TEST(Burst, EveryCleanRequestNearTheConnectionCapIsAnswered) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // The service, a child, takes up to a quarter over its cap of the same limit.
  size_t room = files.rlim_cur > 6000 ? files.rlim_cur - 5200 : files.rlim_cur / 2;
  size_t count = std::min<size_t>(EnvCount("VT_BURST_CONNECTIONS", 10000), room);
  auto dir = TempDir("burst");
  // Eight workers, so the library's cap per worker (512) is far below the whole one.
  ServiceProcess service({"--port", "0", "--threads", "8", "--access-log", "off", "--rate-limit", "0",
                          "--seed-if-empty", "50", "--database", (dir / "players.sqlite").string()},
                         dir / "service.log");
  uint16_t port = service.WaitListening();
  ASSERT_NE(port, 0) << service.Log();
  auto t0 = Clock::now();
  auto result = Burst(port, count, 30s);
  std::printf("%zu clean connections at once against the default cap of 4096: %zu answered, %zu closed or refused "
              "unanswered, in %.1f s\n",
              count, result.answered, result.lost, Seconds(Clock::now() - t0));
  EXPECT_EQ(result.answered, count);
  service.Signal(SIGTERM);
  if (result.answered != count) std::printf("%s", service.Log().c_str());
  EXPECT_EQ(service.Wait(), 0);
  fs::remove_all(dir);
}

// A connection from a loopback address of our choosing; -1 when it fails.
int ConnectFrom(const char* source, uint16_t port, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
    return fd;
  close(fd);
  return -1;
}

// Kept-alive connections from `source`, each with one request answered, held open
// together; how many got their answer.
size_t HeldOpenFrom(const char* source, uint16_t port, size_t count) {
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
  std::vector<int> fds;
  size_t answered = 0;
  for (size_t i = 0; i < count; ++i) {
    int fd = ConnectFrom(source, port, 2000);
    if (fd < 0) continue;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
      answered += ReadOne(fd).status == 200;
    fds.push_back(fd);
  }
  for (int fd : fds) close(fd);
  return answered;
}

TEST(PerClientCap, HoldsForAClientButNotForATrustedProxy) {
  log::SetTerminal(false);
  LocalService local("per-client", {.port = 0, .threads = 2, .perClientConnections = 4, .rateLimit = 0,
                                    .trustedProxies = {"127.0.0.2"}});
  struct Case {
    const char* source;
    size_t answered;
  } cases[] = {{"127.0.0.3", 4}, {"127.0.0.2", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(HeldOpenFrom(c.source, local.Port(), 12), c.answered);
  }
}

// A GET from a loopback address of our choosing; its time to the answer in `seconds`.
testing::HttpReply GetFrom(const char* source, uint16_t port, const std::string& target, int timeoutMs, double& seconds) {
  auto t0 = Clock::now();
  testing::HttpReply reply;
  int fd = ConnectFrom(source, port, timeoutMs);
  if (fd >= 0) {
    std::string raw = "GET " + target + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    if (send(fd, raw.data(), raw.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(raw.size())) {
      std::string all;
      char buf[4096];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<size_t>(n));
      reply = testing::ParseReply(all);
    }
    close(fd);
  }
  seconds = Seconds(Clock::now() - t0);
  return reply;
}

// Connections that send a request one byte at a time and never finish it, from 20
// loopback addresses; a dripper that is closed comes back a moment later.
class Drip {
 public:
  Drip(uint16_t port, size_t count, std::chrono::milliseconds every) : port_(port), every_(every), drips_(count) {
    auto now = Clock::now();
    for (size_t i = 0; i < count; ++i) {
      drips_[i].source = "127.0.0." + std::to_string(1 + i % 20);
      drips_[i].next = now + every_ * i / count;  // spread over one interval
    }
    // Started last, once every entry is filled in; from here until the join only this thread
    // touches `drips_`.
    thread_ = std::thread([this] { Run(); });
  }
  ~Drip() {
    // The thread must have ended before the descriptors are closed, since it opens and closes them
    // itself.
    stop_ = true;
    thread_.join();
    for (auto& d : drips_)
      if (d.fd >= 0) close(d.fd);
  }
  size_t Closed() const { return closed_; }

 private:
  struct One {
    std::string source;
    // -1 while closed; Run() opens a new connection when `next` comes round.
    int fd = -1;
    size_t sent = 0;
    Clock::time_point next;
  };
  void Open(One& d) {
    // Non-blocking, so connect returns at once and a single thread can drive thousands of
    // connections.
    d.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, d.source.c_str(), &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(port_);
    bind(d.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    connect(d.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    d.sent = 0;
  }
  void Run() {
    // Ends inside a header value. Run() then adds 'p' for ever and never a line end, so the
    // request is never complete.
    static const std::string kHead = "GET /healthz HTTP/1.1\r\nHost: a\r\nX-Pad: ";
    while (!stop_) {
      auto now = Clock::now();
      for (auto& d : drips_) {
        if (now < d.next) continue;
        d.next = now + every_;
        if (d.fd < 0) {
          Open(d);
          continue;
        }
        char c = d.sent < kHead.size() ? kHead[d.sent] : 'p';
        char sink[64];
        // 0 means the server has closed its side. Bytes it sent before that are read and thrown
        // away.
        bool gone = recv(d.fd, sink, sizeof sink, MSG_DONTWAIT) == 0;
        ssize_t n = gone ? -1 : send(d.fd, &c, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        // On EAGAIN or ENOTCONN nothing was sent and the connection is kept; `sent` does not move,
        // so the same byte is tried again an interval later.
        if (n == 1) {
          ++d.sent;
        } else if (gone || (errno != EAGAIN && errno != ENOTCONN)) {
          close(d.fd);
          d.fd = -1;
          // Comes back after 100 to 499 ms, spread by the running count so that drippers closed
          // together do not all return together: after 250 closings the wait is 350 ms.
          d.next = now + 100ms + std::chrono::milliseconds(closed_ % 400);
          ++closed_;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
  }

  uint16_t port_;
  std::chrono::milliseconds every_;
  std::vector<One> drips_;
  std::atomic<bool> stop_{false};
  // Atomic because the test reads it while the thread is still counting.
  std::atomic<size_t> closed_{0};
  std::thread thread_;
};

// VT_DRIP_CONNECTIONS and VT_DRIP_SECONDS set the size; the service's request bound is
// VT_DRIP_BOUND seconds (2 here, 10 by default in the service).
TEST(SlowClients, ADripFromManyAddressesLeavesRoomForEveryoneElse) {
  log::SetTerminal(false);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // A process may raise its soft limit up to the hard one without privileges. Each dripper takes
  // two descriptors and 256 are kept back, so a limit of 4096 allows (4096 - 256) / 2 = 1920
  // drippers.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // Both ends of every connection live in this process.
  size_t count = std::min<size_t>(EnvCount("VT_DRIP_CONNECTIONS", 4500), (files.rlim_cur - 256) / 2);
  // 4500 * 91 / 100 = 4095, so there are always more drippers than places and the service is kept
  // full.
  unsigned cap = static_cast<unsigned>(count * 91 / 100);  // the service's 4096 against 4500
  unsigned bound = static_cast<unsigned>(EnvCount("VT_DRIP_BOUND", 2));
  // 4500 drippers from 20 addresses are 225 each, under the 256 allowed per client, so that limit
  // does not hold them off. A byte every second never looks idle for long, which leaves the
  // request bound to end them.
  LocalService local("drip", {.port = 0, .threads = 2, .maxConnections = cap, .perClientConnections = 256,
                              .timeoutSeconds = 10, .requestTimeoutSeconds = bound, .rateLimit = 0});
  auto seconds = std::chrono::seconds(EnvCount("VT_DRIP_SECONDS", 3 * bound));
  size_t probes = 0, unanswered = 0;
  double slowest = 0;
  {
    Drip drip(local.Port(), count, 1000ms);
    std::this_thread::sleep_for(1s);  // every dripper connected and started
    auto start = Clock::now();
    while (Clock::now() - start < seconds) {
      double took = 0;
      auto reply = GetFrom("127.0.0.100", local.Port(), "/Vortank/ranking.php?userId=a", 1000, took);
      // A connection the library turned away at once may be tried again, as a client
      // would; the answer must still come within the second.
      if (reply.status == 0 && took < 0.5) {
        double again = 0;
        // The retry gets only what is left of the second: after 0.2 s it has 800 ms.
        reply = GetFrom("127.0.0.100", local.Port(), "/Vortank/ranking.php?userId=a", 1000 - int(took * 1000), again);
        took += again;
      }
      ++probes;
      if (reply.status != 200 || took > 1.0) {
        ++unanswered;
        std::printf("clean request: status %d after %.3f s\n", reply.status, took);
      }
      slowest = std::max(slowest, took);
      std::this_thread::sleep_for(100ms);
    }
    std::printf("%zu dripping connections from 20 addresses against a cap of %u: %zu of %zu clean requests "
                "unanswered within 1 s, slowest %.3f s; drippers closed %zu times\n",
                count, cap, unanswered, probes, slowest, drip.Closed());
    // With the default size more than 2250 closings are needed, so a few chance disconnects do not
    // pass.
    EXPECT_GT(drip.Closed(), count / 2) << "a dripped request must not outlive its bound";
  }
  EXPECT_EQ(unanswered, 0u);
}

// The metrics address holds few connections: a drip there must not shut the scraper out.
TEST(SlowClients, ADripOnTheMetricsAddressLeavesRoomForTheScraper) {
  log::SetTerminal(false);
  LocalService local("metrics-drip", {.port = 0, .threads = 2, .requestTimeoutSeconds = 2, .rateLimit = 0,
                                      .metricsListen = "127.0.0.1:0"});
  uint16_t port = local.service->MetricsPort();
  ASSERT_NE(port, 0);
  size_t probes = 0, unanswered = 0;
  {
    Drip drip(port, 20, 1000ms);
    std::this_thread::sleep_for(1500ms);
    for (auto start = Clock::now(); Clock::now() - start < 4s; ++probes) {
      double took = 0;
      auto reply = GetFrom("127.0.0.100", port, "/metrics", 1000, took);
      if (reply.status != 200) {
        ++unanswered;
        std::printf("scrape: status %d after %.3f s\n", reply.status, took);
      }
      std::this_thread::sleep_for(100ms);
    }
  }
  std::printf("20 dripping connections on the metrics address: %zu of %zu scrapes unanswered within 1 s\n",
              unanswered, probes);
  EXPECT_EQ(unanswered, 0u);
}

// A kept-alive connection's next request is bounded from its first byte, however many
// answers went before; one that sends nothing more is only idle.
TEST(SlowClients, AKeptAliveConnectionIsBoundedFromTheFirstByteOfItsNextRequest) {
  log::SetTerminal(false);
  LocalService local("kept-alive", {.port = 0, .threads = 2, .timeoutSeconds = 30, .requestTimeoutSeconds = 1,
                                    .rateLimit = 0});
  const std::string shortOne = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string longOne = "GET /Vortank/ranking.php?userId=a HTTP/1.1\r\nHost: a\r\nX-Pad: " +
                              std::string(300, 'p') + "\r\n\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> answered;
    std::string then;
    bool closed;
  } cases[] = {
      {"idle after one answer", {shortOne}, "", false},
      {"idle after answers of different sizes", {longOne, shortOne, longOne}, "", false},
      {"a request line begun and left", {shortOne}, "GET /heal", true},
      {"headers begun and left after answers of different sizes", {longOne, shortOne},
       "GET /healthz HTTP/1.1\r\nHost: a\r\nX-Pad: p", true},
  };
  std::vector<int> fds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = ConnectFrom("127.0.0.1", local.Port(), 5000);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    for (const auto& request : c.answered) {
      ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
      ASSERT_EQ(ReadOne(fd).status, 200);
    }
    if (!c.then.empty()) {
      ASSERT_EQ(send(fd, c.then.data(), c.then.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.then.size()));
    }
  }
  // Well past the bound and its sweep, well short of the idle time-out.
  std::this_thread::sleep_for(4s);
  for (size_t i = 0; i < fds.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    pollfd p{fds[i], POLLIN | POLLRDHUP, 0};
    char c;
    bool closed = poll(&p, 1, 0) == 1 && recv(fds[i], &c, 1, MSG_DONTWAIT) <= 0;
    EXPECT_EQ(closed, cases[i].closed);
    if (!closed) {
      ASSERT_EQ(send(fds[i], shortOne.data(), shortOne.size(), MSG_NOSIGNAL), static_cast<ssize_t>(shortOne.size()));
      EXPECT_EQ(ReadOne(fds[i]).status, 200) << "an idle connection still serves";
    }
    close(fds[i]);
  }
}

}  // namespace
}  // namespace vt::server
