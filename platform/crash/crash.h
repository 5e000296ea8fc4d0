#pragma once
// Crash traces. On SIGSEGV, SIGABRT, SIGBUS, SIGFPE or SIGILL the handler writes the stack
// trace (function, file and line) to the terminal and to crash-<time>.txt in the state
// folder, keeps the newest 10 of those files, writes a last line to the log and flushes
// it, and then lets the signal end the process, so the exit status names the signal.
//
// The crash may come inside the allocator or with a lock held, so the handler itself only
// writes from fixed buffers; the symbols and the log line are done in forked children that
// are killed after a second and a half (the frames are then written as object and offset),
// and an alarm ends a handler that stalls all the same.
//
// A signal that something else already handles (a sanitizer's report) is left to it.
#include <string>

namespace vt::crash {

constexpr int kKeptTraces = 10;

void Install(const std::string& stateDir, const std::string& version);
// A line the trace file carries under its head (the replay of the match that was running).
void SetNote(const std::string& line);

}  // namespace vt::crash
