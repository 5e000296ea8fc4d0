#pragma once
// Crash traces. On SIGSEGV, SIGABRT, SIGBUS, SIGFPE or SIGILL the handler writes the stack
// trace (function, file and line) to the terminal and to crash-<time>.txt in the state
// folder, keeps the newest 10 of those files, writes a last line to the log and flushes
// it, and then lets the signal end the process, so the exit status names the signal.
//
// A signal that something else already handles (a sanitizer's report) is left to it.
#include <string>

namespace vt::crash {

constexpr int kKeptTraces = 10;

void Install(const std::string& stateDir, const std::string& version);

}  // namespace vt::crash
