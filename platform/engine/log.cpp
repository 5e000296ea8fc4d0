#include "platform/engine/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace vt {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::string> recorded;
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> terminal = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> file;
  bool terminalOn = true;
  bool recordingOn = true;
  LogState() { terminal->set_pattern("%v"); }
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: lines may come at exit
  return *state;
}

}  // namespace

void Log(std::string_view line) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.recordingOn) s.recorded.emplace_back(line);
  spdlog::details::log_msg msg(spdlog::source_loc{}, "", spdlog::level::info, line);
  if (s.terminalOn) s.terminal->log(msg);
  if (s.file) s.file->log(msg);
}

namespace log {

void OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  try {
    s.file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, 4 * 1024 * 1024, 3);
    s.file->set_pattern("%v");
    s.file->set_level(spdlog::level::trace);
  } catch (const std::exception& e) {
    s.file.reset();
    s.recorded.emplace_back(fmt::format("log: cannot open log file {}: {}", path, e.what()));
  }
}

void SetRecording(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.recordingOn = on;
  if (!on) s.recorded.clear();
}

void SetTerminal(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.terminalOn = on;
}

std::vector<std::string> Recorded() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.recorded;
}

void ClearRecorded() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.recorded.clear();
}

bool Contains(std::string_view text) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& l : s.recorded)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace log
}  // namespace vt
