// crash_child STATE_DIR KIND [SEED]: starts its log and crash handling the way the game
// does, writes a line, and dies of KIND (segv, overflow, abort, bus, fpe, ill), or, for "alloc",
// of SIGSEGV or SIGBUS (by SEED) sent at a moment drawn from SEED to a thread that does
// nothing but allocate and free; "wait" waits for a signal from another process.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/crash/crash.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace {

// The faults are real ones, kept away from the sanitizers, which would report them first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThroughBadPointer() {
  // The address goes through a volatile, so g++ at -O3 cannot prove it out of bounds.
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero(int zero) {
  volatile int divisor = zero;
  return 7 / divisor;
}

// Sizes past the per-thread cache and below the mapping threshold, freed out of order, so
// the thread spends most of its time inside the allocator holding its arena's lock.
[[noreturn]] void Churn(uint64_t seed) {
  std::mt19937_64 rng(seed);
  void* held[64] = {};
  for (;;) {
    void*& slot = held[rng() % 64];
    std::free(slot);
    slot = std::malloc(2000 + rng() % 60000);
    if (slot) *static_cast<volatile char*>(slot) = 1;
  }
}

[[noreturn]] void CrashInsideTheAllocator(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::thread churn(Churn, rng());
  std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
  pthread_kill(churn.native_handle(), seed % 2 ? SIGBUS : SIGSEGV);
  for (;;) pause();
}

// Recursion without end: the handler then has no stack left but its own.
volatile bool gDeeper = true;  // read at every call: the compiler cannot tell the recursion never ends
__attribute__((noinline, no_sanitize("address", "undefined"))) int Overflow(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return (gDeeper ? Overflow(depth + 1) : 0) + frame[0];
}

__attribute__((noinline)) void Crash(const std::string& kind, uint64_t seed) {
  if (kind == "alloc") CrashInsideTheAllocator(seed);
  if (kind == "segv") WriteThroughBadPointer();
  if (kind == "overflow") std::exit(Overflow(0));
  if (kind == "abort") std::abort();
  if (kind == "bus") std::raise(SIGBUS);
  if (kind == "fpe") std::exit(DivideByZero(0));
  if (kind == "ill") __builtin_trap();
  if (kind == "wait")
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::string state = argv[1];
  vt::log::OpenFile(state + "/vortank.log");
  vt::Logf("Vortank {} starting; the log is {}/vortank.log", vt::AppVersion(), state);
  vt::crash::Install(state, vt::AppVersion());
  vt::Log("child: the last line before the crash");
  Crash(argv[2], argc == 4 ? std::stoull(argv[3]) : 0);
  return 3;  // the kind was not one of the five
}
