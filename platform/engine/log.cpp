#include "platform/engine/log.h"

#include "platform/engine/log_sink.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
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
  std::shared_ptr<spdlog::sinks::sink> file;
  std::string filePath;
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

// A file that cannot be written (a full disk) costs its lines, never the game: the sink
// goes, and stderr says so once, whether or not the terminal sink is on.
template <class F>
void ToFile(LogState& s, F&& f) {
  if (!s.file) return;
  try {
    f(*s.file);
  } catch (const std::exception& e) {
    s.file.reset();
    const std::string line =
        fmt::format("log: cannot write the log file {} ({}); its lines are dropped from now on", s.filePath, e.what());
    if (s.recordingOn) s.recorded.push_back(line);
    std::fputs((line + "\n").c_str(), stderr);
  }
}

// Plain lines reach the file within a second; the thread lives as long as the process.
void StartFlusher(LogState& s) {
  if (s.flusherStarted) return;
  s.flusherStarted = true;
  std::thread([&s] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::lock_guard lock(s.mutex);
      if (s.unflushed) ToFile(s, [](spdlog::sinks::sink& f) { f.flush(); });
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
  ToFile(s, [&](spdlog::sinks::sink& f) {
    f.log(msg);
    if (level >= spdlog::level::warn) f.flush();
  });
  s.unflushed = s.file && level < spdlog::level::warn;
}

}  // namespace

void Log(std::string_view line) { Write(line, spdlog::level::info, Sinks::All); }
void Warn(std::string_view line) { Write(line, spdlog::level::warn, Sinks::All); }

namespace log {

void OpenSink(std::shared_ptr<spdlog::sinks::sink> sink, const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
  sink->set_level(spdlog::level::trace);
  s.file = std::move(sink);
  s.filePath = path;
  s.unflushed = false;
  StartFlusher(s);
}

void OpenFile(const std::string& path) {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, 4 * 1024 * 1024, 3);
  } catch (const std::exception& e) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.file.reset();
    s.recorded.emplace_back(fmt::format("log: cannot open log file {}: {}", path, e.what()));
    return;
  }
  OpenSink(std::move(sink), path);
}

void Quiet(std::string_view line) { Write(line, spdlog::level::info, Sinks::Quiet); }

void FlushAfterCrash(std::string_view line) {
  auto& s = State();
  // The crashed thread may hold the lock; a dying process writes anyway.
  const bool locked = s.mutex.try_lock();
  ToFile(s, [&](spdlog::sinks::sink& f) {
    f.log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::critical, line));
    f.flush();
  });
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
