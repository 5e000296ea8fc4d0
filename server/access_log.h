#pragma once
// The request log: one line per request, written by a background thread in batches so a
// worker never waits on the disk. This is not the debug log (vt::Log), which keeps every
// line in memory for tests and flushes the terminal per line; at tens of thousands of
// requests a second either would be the bottleneck.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vt::server {

class AccessLog {
 public:
  // Text lines, or one JSON object a line for journald or a log collector.
  enum class Format { Text, Json };
  // `path` is a file (appended to), "-" for standard output, or "" / "off" for none.
  explicit AccessLog(const std::string& path, Format format = Format::Text);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  bool Enabled() const { return out_ != nullptr; }
  // "2025-01-31T12:00:00.123456Z GET /path 200 41us u=1a2b3c4d", or as JSON
  // {"time":"2025-01-31T12:00:00.123456Z","method":"GET","path":"/path","status":200,
  // "micros":41,"user":"1a2b3c4d"}: the path and method are cleaned of control and
  // non-ASCII bytes, the user only appears as a short hash.
  void Write(std::string_view method, std::string_view path, unsigned status, int64_t micros, std::string_view userHash);
  // Writes out everything written so far (tests, shutdown).
  void Flush();
  // Opens the file again by its name, after logrotate moved it away: lines written so far
  // go to the old file, later ones to the new. False (the old file kept) when it cannot
  // be opened; standard output is left as it is.
  bool Reopen();

 private:
  void Run();
  void Drain();

  FILE* out_ = nullptr;  // changed only under writeMutex_
  bool ownsFile_ = false;
  Format format_;
  std::string path_;
  std::mutex writeMutex_;  // held while a batch is written
  std::mutex mutex_;       // guards pending_, dropped_, stop_
  std::condition_variable wake_;
  std::string pending_;
  uint64_t dropped_ = 0;
  bool stop_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace vt::server
