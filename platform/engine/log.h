#pragma once
// The debug log: one plain-text stream without levels. Lines go to the terminal, to a
// rotating file in the state folder (each line after its time), and to the in-memory
// recorder that tests and the scenario runner read. Outside data that is wrong gets one
// line naming the subsystem and the thing ("prefs: ...", "http: ..."), never an exception.
// The file gets a warning at once and every other line within a second, so a crash or a
// kill loses at most the last second of plain lines.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Writes one line. Safe from any thread; lines keep the order in which they were written.
void Log(std::string_view line);

// Like Log, but the file is flushed at once: for lines that say something went wrong.
void Warn(std::string_view line);

template <class... Args>
void Logf(fmt::format_string<Args...> f, Args&&... args) {
  Log(fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warnf(fmt::format_string<Args...> f, Args&&... args) {
  Warn(fmt::format(f, std::forward<Args>(args)...));
}

namespace log {
// Opens the file sink at `path` (rotating, a few MB). Without it only the terminal and
// the recorder get lines.
void OpenFile(const std::string& path);
// A line for the file and the recorder only: detail a user at the terminal does not need.
void Quiet(std::string_view line);
// For the crash handler: writes `line` and flushes the file without waiting for the lock.
void FlushAfterCrash(std::string_view line);
// The terminal sink is on by default; headless runs and tests may silence it.
void SetTerminal(bool on);
// The recorder sink is on by default for tests and scenario runs; a long game run turns it
// off so that memory does not grow with the log.
void SetRecording(bool on);
// Every line since the last Clear (the recorder sink).
std::vector<std::string> Recorded();
void ClearRecorded();
bool Contains(std::string_view text);
}  // namespace log

}  // namespace vt
