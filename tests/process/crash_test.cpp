// A child that starts like the game and then dies of each of the five crash signals must
// leave a trace with file and line on the terminal and in the state folder, and its log
// flushed up to the crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/process/child.h"

namespace vt::test {
namespace {
namespace fs = std::filesystem;

// The sanitizers would take these signals first; the handler under test is the game's.
const char* kSanitizersOff =
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0";

std::vector<fs::path> Traces(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("crash-")) out.push_back(e.path());
  // Directory order is unspecified. The names have fixed-width date, time and number fields, so
  // sorting by name puts the oldest stamp first.
  std::sort(out.begin(), out.end());
  return out;
}

struct Crashed {
  fs::path state;
  int status = 0;
  std::string terminal;
};

// Runs the child to its end and collects what it left. The state folder must exist before the
// start, because terminal.txt is opened inside it.
Crashed CrashChild(const std::string& kind, const fs::path& state) {
  fs::create_directories(state);
  Child child;
  Crashed c;
  c.state = state;
  EXPECT_TRUE(child.Start({VT_CRASH_CHILD, state.string(), kind}, {{"ASAN_OPTIONS", kSanitizersOff}},
                          (state / "terminal.txt").string()));
  auto status = child.Wait(std::chrono::seconds(60));
  EXPECT_TRUE(status.has_value()) << kind << ": the child did not end";
  // A child that had to be killed after 60 seconds gives 0 here, which reads as a normal exit, so
  // the callers' WIFSIGNALED check fails as well.
  c.status = status.value_or(0);
  c.terminal = child.Output();
  return c;
}

class CrashTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folders; SetUp
  // clears what an earlier process with the same id may have left.
  fs::path dir_ = fs::temp_directory_path() / ("vt_crash_" + std::to_string(getpid()));
  void SetUp() override { fs::remove_all(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
};

TEST_F(CrashTest, EachSignalLeavesATraceWithFileAndLineAndTheFlushedLog) {
  const struct {
    const char* kind;
    int signal;
    const char* name;
  } cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"overflow", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"},
               {"bus", SIGBUS, "SIGBUS"},   {"fpe", SIGFPE, "SIGFPE"},           {"ill", SIGILL, "SIGILL"}};
  const std::regex fileLine(R"(crash_child\.cpp:[0-9]+)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const Crashed r = CrashChild(c.kind, dir_ / c.kind);
    ASSERT_TRUE(WIFSIGNALED(r.status)) << "exit status " << r.status << "\n" << r.terminal;
    EXPECT_EQ(WTERMSIG(r.status), c.signal);

    EXPECT_NE(r.terminal.find(std::string("crashed: ") + c.name), std::string::npos) << r.terminal;
    EXPECT_TRUE(std::regex_search(r.terminal, fileLine)) << r.terminal;

    auto traces = Traces(r.state);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_TRUE(std::regex_match(traces[0].filename().string(), std::regex(R"(crash-\d{8}-\d{6}-\d{3}\.txt)")));
    const std::string trace = Child::ReadFile(traces[0].string());
    EXPECT_NE(trace.find("vortank " + std::string(VT_VERSION) + " crashed: " + c.name), std::string::npos);
    EXPECT_TRUE(std::regex_search(trace, fileLine)) << trace;
    EXPECT_NE(r.terminal.find(traces[0].string()), std::string::npos) << "the terminal names the trace file";

    const std::string log = Child::ReadFile((r.state / "vortank.log").string());
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Vortank \S+ starting; the log is \S+/vortank\.log\n)")))
        << log;
    EXPECT_NE(log.find("child: the last line before the crash"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("crash: ") + c.name), std::string::npos) << log;
  }
}

// A signal taken at a random moment of a thread that only allocates and frees, most often
// while it holds its arena's lock: the handler must not wait for that lock. Each child
// ends of its signal, with its trace file and the log's last line. VT_ALLOC_CRASHES sets
// how many (bench/reliability/allocator-crashes runs 200); they crash 24 side by side.
TEST_F(CrashTest, ACrashInsideTheAllocatorStillEndsWithItsTraceFile) {
  const char* asked = std::getenv("VT_ALLOC_CRASHES");
  const int crashes = asked ? std::atoi(asked) : 24;
  using clock = std::chrono::steady_clock;
  double slowest = 0;
  int hung = 0;
  for (int first = 0; first < crashes; first += 24) {
    const int n = std::min(24, crashes - first);
    std::vector<Child> children(n);
    std::vector<std::optional<int>> status(n);
    std::vector<double> took(n);
    const auto started = clock::now();
    for (int k = 0; k < n; ++k) {
      const fs::path state = dir_ / ("alloc" + std::to_string(first + k));
      fs::create_directories(state);
      ASSERT_TRUE(children[k].Start({VT_CRASH_CHILD, state.string(), "alloc", std::to_string(first + k)},
                                    {{"ASAN_OPTIONS", kSanitizersOff}}, (state / "terminal.txt").string()));
    }
    // One bound for them all, as they crash side by side; each one's end is noted as it comes.
    for (int left = n; left > 0 && clock::now() < started + std::chrono::seconds(20);) {
      for (int k = 0; k < n; ++k) {
        int st = 0;
        if (!status[k] && waitpid(children[k].pid, &st, WNOHANG) == children[k].pid) {
          status[k] = st;
          took[k] = std::chrono::duration<double>(clock::now() - started).count();
          --left;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int k = 0; k < n; ++k) {
      const int i = first + k;
      SCOPED_TRACE("crash " + std::to_string(i));
      if (!status[k]) {
        ++hung;
        ADD_FAILURE() << "the handler hung";
        kill(children[k].pid, SIGKILL);
        waitpid(children[k].pid, nullptr, 0);
        continue;
      }
      slowest = std::max(slowest, took[k]);
      const fs::path state = dir_ / ("alloc" + std::to_string(i));
      const bool bus = i % 2 == 1;
      EXPECT_TRUE(WIFSIGNALED(*status[k]) && WTERMSIG(*status[k]) == (bus ? SIGBUS : SIGSEGV))
          << "wait status " << *status[k];
      const auto traces = Traces(state);
      ASSERT_EQ(traces.size(), 1u) << children[k].Output();
      const std::string trace = Child::ReadFile(traces[0].string());
      EXPECT_NE(trace.find(bus ? "crashed: SIGBUS" : "crashed: SIGSEGV"), std::string::npos) << trace;
      EXPECT_NE(trace.find("\n#0 "), std::string::npos) << "at least the frames: " << trace;
      const std::string log = Child::ReadFile((state / "vortank.log").string());
      EXPECT_NE(log.find(bus ? "crash: SIGBUS" : "crash: SIGSEGV"), std::string::npos) << log;
    }
  }
  std::printf("allocator crashes: %d, hung %d, slowest exit %.2f s\n", crashes, hung, slowest);
}

// A fault names its address; a signal that was sent names who sent it, as its "address"
// would only be the sender's pid and uid read as a pointer.
TEST_F(CrashTest, TheHeaderSaysWhoSentASignalAndWhereAFaultWas) {
  const struct {
    const char* kind;
    std::string header;
  } cases[] = {{"wait", "crashed: SIGSEGV (invalid memory access) sent by pid " + std::to_string(getpid()) + "\n"},
               {"abort", "crashed: SIGABRT (abort) raised by the game itself\n"},
               {"segv", "crashed: SIGSEGV (invalid memory access) at address 0x10\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path state = dir_ / c.kind;
    fs::create_directories(state);
    Child child;
    ASSERT_TRUE(child.Start({VT_CRASH_CHILD, state.string(), c.kind}, {{"ASAN_OPTIONS", kSanitizersOff}},
                            (state / "terminal.txt").string()));
    if (std::string(c.kind) == "wait") {
      ASSERT_TRUE(WaitForText((state / "vortank.log").string(), "the last line before", std::chrono::seconds(30)));
      kill(child.pid, SIGSEGV);
    }
    const auto status = child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status)) << child.Output();
    EXPECT_NE(child.Output().find(c.header), std::string::npos) << child.Output();
    const auto traces = Traces(state);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(Child::ReadFile(traces[0].string()).find(c.header), std::string::npos);
  }
}

// Twelve old traces and the new one make 13. Keeping ten drops 000, 001 and 002, which leaves 003
// to 011 and the new trace.
TEST_F(CrashTest, OnlyTheNewestTenTracesAreKept) {
  const fs::path state = dir_ / "keep";
  fs::create_directories(state);
  for (int i = 0; i < 12; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "crash-20000101-000000-%03d.txt", i);
    // The temporary stream closes at the end of the statement, so each file is complete before the
    // child starts.
    std::ofstream(state / name) << "old\n";
  }
  const Crashed r = CrashChild("segv", state);
  ASSERT_TRUE(WIFSIGNALED(r.status));
  auto traces = Traces(state);
  ASSERT_EQ(traces.size(), 10u);
  EXPECT_EQ(traces.front().filename(), "crash-20000101-000000-003.txt");  // the three oldest went
  // The planted names carry a stamp from the year 2000, so the trace just written sorts last.
  EXPECT_NE(Child::ReadFile(traces.back().string()).find("crashed: SIGSEGV"), std::string::npos);
}

}  // namespace
}  // namespace vt::test
