#include "platform/engine/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace vt {
namespace {

// The sinks are single-threaded ones behind our own mutex, so that a crash handler can
// flush the file without waiting for a lock the crashed thread may hold.
struct LogState {
  std::mutex mutex;
  std::vector<std::string> recorded;
  std::shared_ptr<spdlog::sinks::stderr_sink_st> terminal = std::make_shared<spdlog::sinks::stderr_sink_st>();
  std::shared_ptr<spdlog::sinks::rotating_file_sink_st> file;
  bool terminalOn = true;
  bool recordingOn = true;
  bool unflushed = false;
  bool flusherStarted = false;
  LogState() { terminal->set_pattern("%v"); }
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: lines may come at exit
  return *state;
}

// Plain lines reach the file within a second; the thread lives as long as the process.
void StartFlusher(LogState& s) {
  if (s.flusherStarted) return;
  s.flusherStarted = true;
  std::thread([&s] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::lock_guard lock(s.mutex);
      if (s.file && s.unflushed) s.file->flush();
      s.unflushed = false;
    }
  }).detach();
}

enum class Sinks { All, Quiet };

void Write(std::string_view line, spdlog::level::level_enum level, Sinks sinks) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.recordingOn) s.recorded.emplace_back(line);
  spdlog::details::log_msg msg(spdlog::source_loc{}, "", level, line);
  if (s.terminalOn && sinks == Sinks::All) s.terminal->log(msg);
  if (!s.file) return;
  s.file->log(msg);
  if (level >= spdlog::level::warn) {
    s.file->flush();
    s.unflushed = false;
  } else {
    s.unflushed = true;
  }
}

}  // namespace

void Log(std::string_view line) { Write(line, spdlog::level::info, Sinks::All); }
void Warn(std::string_view line) { Write(line, spdlog::level::warn, Sinks::All); }

namespace log {

void OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  try {
    s.file = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, 4 * 1024 * 1024, 3);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    s.file->set_level(spdlog::level::trace);
    StartFlusher(s);
  } catch (const std::exception& e) {
    s.file.reset();
    s.recorded.emplace_back(fmt::format("log: cannot open log file {}: {}", path, e.what()));
  }
}

void Quiet(std::string_view line) { Write(line, spdlog::level::info, Sinks::Quiet); }

void FlushAfterCrash(std::string_view line) {
  auto& s = State();
  // The crashed thread may hold the lock; a dying process writes anyway.
  const bool locked = s.mutex.try_lock();
  if (s.file) {
    s.file->log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::critical, line));
    s.file->flush();
  }
  if (locked) s.mutex.unlock();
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
