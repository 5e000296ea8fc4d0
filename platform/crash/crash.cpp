/*
 * Writes a stack trace when a fatal signal arrives, then lets that signal end the process. Install
 * stores the folder and version, prepares a separate signal stack and hooks the signals nobody
 * else handles. OnCrash collects the frames, has them formatted as text, prints them to the
 * terminal and to a new file, prunes older files and flushes the log. The folder and version are
 * set before the hooks, since the handler reads both.
 */
#include "platform/crash/crash.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <backward.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/engine/log.h"

namespace vt::crash {
namespace {
namespace fs = std::filesystem;

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Filled once at install, so the handler has nothing to build before it writes.
std::string gDir;
std::string gVersion;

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

// "#3 vt::Foo() at /src/duel/Tank.cpp:120", with inlined callers on their own lines.
std::string FormatTrace(backward::StackTrace& st) {
  backward::TraceResolver resolver;
  resolver.load_stacktrace(st);
  std::string out;
  auto where = [](const std::string& function, const std::string& file, unsigned line) {
    std::string s = function.empty() ? "??" : function;
    if (!file.empty()) s += " at " + file + ":" + std::to_string(line);
    return s;
  };
  for (size_t i = 0; i < st.size(); ++i) {
    backward::ResolvedTrace t = resolver.resolve(st[i]);
    const std::string n = "#" + std::to_string(i) + " ";
    // Inlined calls share the number of the frame that contains them, so one number can appear on
    // several lines.
    for (auto it = t.inliners.rbegin(); it != t.inliners.rend(); ++it)
      out += n + where(it->function, it->filename, it->line) + " (inlined)\n";
    // Without a source file name for the frame, the line gives the raw address and the binary it
    // lies in, which can still be looked up afterwards.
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

std::string TracePath() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm t{};
  gmtime_r(&now.tv_sec, &t);
  char name[64];
  // UTC and zero-padded fields, largest unit first, make the names sort by time, which KeepNewest
  // depends on. 45678901 nanoseconds become the suffix 045.
  std::snprintf(name, sizeof name, "crash-%04d%02d%02d-%02d%02d%02d-%03ld.txt", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, now.tv_nsec / 1000000);
  return gDir + "/" + name;
}

// Not async-signal-safe: the process is dead anyway, and a trace is worth the risk.
void OnCrash(int sig, siginfo_t* info, void* context) {
  backward::StackTrace st;
  // Starting from the interrupted instruction leaves the handler's own frames out of the trace.
  if (void* at = FaultAddress(context)) st.load_from(at, 64, context, info->si_addr);
  else st.load_here(64, context, info->si_addr);

  char head[256];
  std::snprintf(head, sizeof head, "vortank %s crashed: %s at address %p\n", gVersion.c_str(), SignalName(sig),
                info->si_addr);
  const std::string trace = FormatTrace(st);
  // The terminal comes first, so the trace is out even if the file cannot be opened.
  std::fputs(head, stderr);
  std::fputs(trace.c_str(), stderr);

  std::string path = TracePath();
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(head, f);
    std::fputs(trace.c_str(), f);
    std::fclose(f);
    KeepNewest(gDir);
  } else {
    path = "nowhere (" + std::string(std::strerror(errno)) + ")";
  }
  std::fprintf(stderr, "the trace is in %s\n", path.c_str());
  log::FlushAfterCrash("crash: " + std::string(SignalName(sig)) + "; the trace is in " + path);

  // The handler was reset to the default: a fault happens again when the instruction
  // is retried, a sent signal (raise, abort, kill) must be sent again.
  if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

}  // namespace

void Install(const std::string& stateDir, const std::string& version) {
  gDir = stateDir;
  gVersion = version;
  // A stack overflow is a SIGSEGV with no stack left to run the handler on.
  static std::vector<char> altStack(1 << 20);
  // The kernel keeps using this buffer after Install returns, hence the static storage. The
  // setting belongs to the thread that calls Install.
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  // SA_ONSTACK selects the stack above. SA_RESETHAND restores the default action on entry, so the
  // same signal coming again ends the process instead of re-entering OnCrash.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    // The flag tells which of the two handler members is in use. Our own OnCrash does not count as
    // taken, so Install can be repeated, while an ignored signal does count and stays ignored.
    const bool taken = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != OnCrash
                                                       : current.sa_handler != SIG_DFL;
    if (!taken) sigaction(sig, &action, nullptr);
  }
}

}  // namespace vt::crash
