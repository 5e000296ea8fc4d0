#include "platform/crash/crash.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <backward.hpp>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/engine/log.h"

namespace vt::crash {
namespace {
namespace fs = std::filesystem;

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kMaxFrames = 64;
// The crash may have come inside the allocator or with a lock held, so the handler itself
// only writes, and what may allocate (symbols, the log) runs in forked children, each
// killed when it has not ended within kChildLimit. The alarm ends a handler that stalls
// all the same.
constexpr auto kChildLimit = std::chrono::milliseconds(1500);
constexpr unsigned kWatchdogSeconds = 3;

// Filled once at install, so the handler has nothing to build before it writes.
char gDir[1024];
char gVersion[64];
// Set at each match start; copied in place, so the handler reads it without a lock.
char gNote[1100];
std::atomic<bool> gCrashing{false};

void WriteAll(int fd, const char* p, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(fd, p + done, n - done);
    if (w > 0) done += static_cast<size_t>(w);
    else if (w < 0 && errno == EINTR) continue;
    else return;
  }
}

// Text built in a fixed buffer: nothing in the handler allocates.
class Text {
 public:
  Text& operator<<(const char* s) {
    while (s && *s && n_ + 1 < sizeof buf_) buf_[n_++] = *s++;
    buf_[n_] = '\0';
    return *this;
  }
  Text& Hex(uintptr_t v) {
    char digits[2 * sizeof v];
    int k = 0;
    do digits[k++] = "0123456789abcdef"[v & 15]; while ((v >>= 4) != 0);
    *this << "0x";
    while (k > 0) Put(digits[--k]);
    return *this;
  }
  Text& Dec(uint64_t v, int width = 1) {
    char digits[20];
    int k = 0;
    do digits[k++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0 || k < width);
    while (k > 0) Put(digits[--k]);
    return *this;
  }
  const char* c_str() const { return buf_; }
  void WriteTo(int fd) const { WriteAll(fd, buf_, n_); }

 private:
  void Put(char c) {
    if (n_ + 1 < sizeof buf_) buf_[n_++] = c;
    buf_[n_] = '\0';
  }
  char buf_[1280] = {};
  size_t n_ = 0;
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "a signal";
  }
}

// This is the program counter at the time of the signal, not the memory address that was accessed,
// which is in si_addr. On other processors it is null and OnCrash traces from its own position
// instead.
void* FaultAddress(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

// The return addresses of the crashed thread, from the faulting instruction outwards,
// into a fixed array. A return address is taken one byte back, inside its call.
struct Frames {
  void* at[kMaxFrames + 16];
  size_t count = 0;
};
Frames gFrames;

_Unwind_Reason_Code TakeFrame(_Unwind_Context* ctx, void* out) {
  auto& f = *static_cast<Frames*>(out);
  if (f.count >= std::size(f.at)) return _URC_END_OF_STACK;
  int before = 0;
  uintptr_t ip = _Unwind_GetIPInfo(ctx, &before);
  if (!before && ip != 0) --ip;
  f.at[f.count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

void TakeFrames(void* fault) {
  gFrames.count = 0;
  _Unwind_Backtrace(TakeFrame, &gFrames);
  // The handler's own frames and the signal trampoline come first.
  size_t first = 0;
  for (size_t i = 0; i < gFrames.count; ++i) {
    if (gFrames.at[i] == fault) {
      first = i;
      break;
    }
  }
  const size_t n = std::min(gFrames.count - std::min(first, gFrames.count), kMaxFrames);
  std::memmove(gFrames.at, gFrames.at + first, n * sizeof(void*));
  gFrames.count = n;
}

// "#3 vt::Foo() at /src/duel/Tank.cpp:120", with inlined callers on their own lines.
std::string FormatTrace() {
  backward::TraceResolver resolver;
  std::string out;
  auto where = [](const std::string& function, const std::string& file, unsigned line) {
    std::string s = function.empty() ? "??" : function;
    if (!file.empty()) s += " at " + file + ":" + std::to_string(line);
    return s;
  };
  for (size_t i = 0; i < gFrames.count; ++i) {
    backward::ResolvedTrace t = resolver.resolve(backward::ResolvedTrace(backward::Trace(gFrames.at[i], i)));
    const std::string n = "#" + std::to_string(i) + " ";
    for (auto it = t.inliners.rbegin(); it != t.inliners.rend(); ++it)
      out += n + where(it->function, it->filename, it->line) + " (inlined)\n";
    if (!t.source.filename.empty()) {
      out += n + where(t.source.function, t.source.filename, t.source.line) + "\n";
    } else {
      char addr[32];
      std::snprintf(addr, sizeof addr, "%p", t.addr);
      out += n + where(t.object_function, "", 0) + " [" + addr + "] in " + t.object_filename + "\n";
    }
  }
  return out;
}

// What is left when the symbols could not be had: each frame as its object and the
// offset in it, for addr2line.
void WriteRawFrames(int fd) {
  for (size_t i = 0; i < gFrames.count; ++i) {
    Text t;
    t << "#";
    t.Dec(i) << " [";
    t.Hex(reinterpret_cast<uintptr_t>(gFrames.at[i])) << "]";
    Dl_info info{};
    if (dladdr(gFrames.at[i], &info) && info.dli_fname) {
      t << " in " << info.dli_fname << "+";
      t.Hex(reinterpret_cast<uintptr_t>(gFrames.at[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase));
    }
    t << "\n";
    t.WriteTo(fd);
  }
}

void KeepNewest(const std::string& dir) {
  std::vector<fs::path> traces;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("crash-") && name.ends_with(".txt")) traces.push_back(e.path());
  }
  // The names sort by time.
  std::sort(traces.begin(), traces.end());
  // With 12 traces and a limit of 10, indexes 0 and 1 are removed. Adding to i, rather than
  // subtracting from the size, avoids an unsigned wrap when there are fewer than 10.
  for (size_t i = 0; i + kKeptTraces < traces.size(); ++i) fs::remove(traces[i], ec);
}

// crash-<UTC date>-<time>-<ms>.txt in the state folder, worked out without the C
// library's time zone lock.
void TracePath(Text& path) {
  using namespace std::chrono;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const sys_seconds secs{seconds{now.tv_sec}};
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss hms{secs - day};
  path << gDir << "/crash-";
  path.Dec(static_cast<uint64_t>(static_cast<int>(ymd.year())), 4).Dec(static_cast<unsigned>(ymd.month()), 2);
  path.Dec(static_cast<unsigned>(ymd.day()), 2) << "-";
  path.Dec(static_cast<uint64_t>(hms.hours().count()), 2).Dec(static_cast<uint64_t>(hms.minutes().count()), 2);
  path.Dec(static_cast<uint64_t>(hms.seconds().count()), 2) << "-";
  path.Dec(static_cast<uint64_t>(now.tv_nsec / 1000000), 3) << ".txt";
}

void Default(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
}

// Runs `work` in a child of its own, which ends within kChildLimit or is killed. The child
// has only this thread and whatever locks the others held; the alarm is its way out.
template <class F>
pid_t Spawn(F&& work) {
  const pid_t pid = _Fork();
  if (pid != 0) return pid;
  for (int sig : kSignals) Default(sig);
  Default(SIGALRM);
  alarm(kWatchdogSeconds);
  work();
  _exit(0);
}

// Waits for the children until the limit; true for each that ended by itself, whole.
void Reap(pid_t* pids, bool* ended, int n) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const long limitNs = std::chrono::nanoseconds(kChildLimit).count();
  for (;;) {
    bool all = true;
    for (int i = 0; i < n; ++i) {
      int status = 0;
      if (pids[i] > 0 && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
        ended[i] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pids[i] = -1;  // reaped, whether it ended well or died
      }
      all = all && pids[i] <= 0;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (all || (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) > limitNs) break;
    const timespec nap{0, 5000000};
    nanosleep(&nap, nullptr);
  }
  for (int i = 0; i < n; ++i) {
    if (pids[i] > 0) {
      kill(pids[i], SIGKILL);
      waitpid(pids[i], nullptr, 0);
    }
  }
}

void OnCrash(int sig, siginfo_t* info, void* context) {
  // A second thread crashing meanwhile waits for the first to end the process.
  if (gCrashing.exchange(true)) {
    for (;;) pause();
  }
  Default(SIGALRM);
  alarm(kWatchdogSeconds);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);  // a closed terminal must not end the process first

  Text head;
  head << "vortank " << gVersion << " crashed: " << SignalName(sig);
  // A sent signal (kill, raise, abort) carries its sender where a fault has its address.
  if (info->si_code > 0) {
    head << " at address ";
    head.Hex(reinterpret_cast<uintptr_t>(info->si_addr));
  } else if (info->si_pid == getpid()) {
    head << " raised by the game itself";
  } else {
    head << " sent by pid ";
    head.Dec(static_cast<uint64_t>(info->si_pid));
  }
  head << "\n";
  head.WriteTo(STDERR_FILENO);

  void* fault = FaultAddress(context);
  TakeFrames(fault);

  Text path;
  TracePath(path);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Text where;
  if (fd >= 0) {
    head.WriteTo(fd);
    if (gNote[0]) {
      WriteAll(fd, gNote, strlen(gNote));
      WriteAll(fd, "\n", 1);
    }
    where << path.c_str();
  } else {
    where << "nowhere (" << strerrordesc_np(errno) << ")";
  }

  pid_t pids[2] = {-1, -1};
  bool ended[2] = {false, false};
  pids[0] = Spawn([&] {
    // Pruned first: reading the symbols can outlast the child's limit, and the old traces
    // must go all the same. The new file exists already and is the newest.
    if (fd >= 0) KeepNewest(gDir);
    const std::string trace = FormatTrace();
    WriteAll(STDERR_FILENO, trace.data(), trace.size());
    if (fd >= 0) {
      WriteAll(fd, trace.data(), trace.size());
      close(fd);
    }
  });
  // Built here, so that the log's child has nothing to allocate: a short line is formatted
  // on the stack, and the file's buffer is there already.
  Text line;
  line << "crash: " << SignalName(sig) << "; the trace is in " << where.c_str();
  pids[1] = Spawn([&] { log::FlushAfterCrash(line.c_str()); });
  Reap(pids, ended, 2);
  if (!ended[0]) {
    Text note;
    note << "the symbols could not be read; the frames as object and offset:\n";
    note.WriteTo(STDERR_FILENO);
    WriteRawFrames(STDERR_FILENO);
    if (fd >= 0) {
      note.WriteTo(fd);
      WriteRawFrames(fd);
    }
  }
  if (fd >= 0) close(fd);
  Text last;
  last << "the trace is in " << where.c_str() << "\n";
  last.WriteTo(STDERR_FILENO);

  // The handler was reset to the default: a fault happens again when the instruction
  // is retried, a sent signal (raise, abort, kill) must be sent again.
  if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

}  // namespace

void SetNote(const std::string& line) { std::snprintf(gNote, sizeof gNote, "%s", line.c_str()); }

void Install(const std::string& stateDir, const std::string& version) {
  std::snprintf(gDir, sizeof gDir, "%s", stateDir.c_str());
  std::snprintf(gVersion, sizeof gVersion, "%s", version.c_str());
  // A stack overflow is a SIGSEGV with no stack left to run the handler on. Mapped, not
  // filled: its pages take memory only once a crash runs on them.
  constexpr size_t kAltStack = 1 << 20;
  static void* const altStack =
      mmap(nullptr, kAltStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (altStack != MAP_FAILED) {
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = kAltStack;
    sigaltstack(&ss, nullptr);
  }

  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    const bool taken = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != OnCrash
                                                       : current.sa_handler != SIG_DFL;
    if (!taken) sigaction(sig, &action, nullptr);
  }
}

}  // namespace vt::crash
