// crash_child STATE_DIR KIND: starts its log and crash handling the way the game does,
// writes a line, and dies of KIND (segv, abort, bus, fpe, ill).
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

__attribute__((noinline)) void Crash(const std::string& kind) {
  if (kind == "segv") WriteThroughBadPointer();
  if (kind == "abort") std::abort();
  if (kind == "bus") std::raise(SIGBUS);
  if (kind == "fpe") std::exit(DivideByZero(0));
  if (kind == "ill") __builtin_trap();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string state = argv[1];
  vt::log::OpenFile(state + "/vortank.log");
  vt::Logf("Vortank {} starting; the log is {}/vortank.log", vt::AppVersion(), state);
  vt::crash::Install(state, vt::AppVersion());
  vt::Log("child: the last line before the crash");
  Crash(argv[2]);
  return 3;  // the kind was not one of the five
}
