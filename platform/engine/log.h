#pragma once
// The debug log: one plain-text stream without levels. Lines go to the terminal, to a
// rotating file in the state folder, and to the in-memory recorder that tests and the
// scenario runner read. Outside data that is wrong gets one line naming the subsystem
// and the thing ("prefs: ...", "http: ..."), never an exception.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Writes one line. Safe from any thread; lines keep the order in which they were written.
void Log(std::string_view line);

template <class... Args>
void Logf(fmt::format_string<Args...> f, Args&&... args) {
  Log(fmt::format(f, std::forward<Args>(args)...));
}

namespace log {
// Opens the file sink at `path` (rotating, a few MB). Without it only the terminal and
// the recorder get lines.
void OpenFile(const std::string& path);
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
