/*
 * Moves request lines from many threads to one output. Write formats a line in a thread-local
 * buffer and appends it to pending_ under mutex_; a background thread swaps that text out about
 * every 200 ms and writes it under writeMutex_, so mutex_ is not held during disk work. Where both
 * locks are needed, writeMutex_ is taken first. Without an output no thread starts and Write
 * returns at once.
 */
#include "server/access_log.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "platform/engine/log.h"
#include "server/escape.h"

namespace vt::server {
namespace {

// Past this much unwritten text (a stuck or full disk) lines are dropped and counted.
constexpr size_t kMaxPending = 8 << 20;

void AppendClean(std::string& out, std::string_view s, size_t max) {
  if (s.empty()) s = "-";
  for (size_t i = 0; i < s.size() && i < max; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c > 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
}

}  // namespace

AccessLog::AccessLog(const std::string& path, Format format) : format_(format), path_(path) {
  if (path.empty() || path == "off") return;
  if (path == "-") {
    out_ = stdout;
  } else {
    out_ = std::fopen(path.c_str(), "a");
    ownsFile_ = out_ != nullptr;
    if (!out_) {
      Logf("service: cannot open the request log {}, requests are not logged", path);
      return;
    }
  }
  // Started last, once out_ is set; the destructor relies on a null out_ meaning there is no
  // thread to join.
  thread_ = std::thread([this] { Run(); });
}

AccessLog::~AccessLog() {
  if (!out_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // Run drains once more after seeing stop_, so the file is closed only after the last batch.
  thread_.join();
  if (ownsFile_) std::fclose(out_);
}

void AccessLog::Write(std::string_view method, std::string_view path, unsigned status, int64_t micros,
                      std::string_view userHash) {
  if (!out_) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(us / 1000000);
  // Formatting the calendar date is the slow part; do it once a second per thread.
  thread_local time_t lastSecs = -1;
  thread_local char stamp[32];
  // 1700000000123456 us gives secs 1700000000 and a fraction of 123456; the stamp holds whole
  // seconds, so the fraction is added per line.
  if (secs != lastSecs) {
    std::tm tm{};
    gmtime_r(&secs, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    lastSecs = secs;
  }
  // Kept by the thread, so a line costs no allocation.
  thread_local std::string line;
  line.clear();
  if (format_ == Format::Json) {
    std::string m, p;
    AppendClean(m, method, 16);
    AppendClean(p, path, 200);
    fmt::format_to(std::back_inserter(line),
                   "{{\"time\":\"{}.{:06}Z\",\"method\":{},\"path\":{},\"status\":{},\"micros\":{},\"user\":{}}}\n",
                   stamp, us % 1000000, JsonString(m), JsonString(p), status, micros, JsonString(userHash));
  } else {
    line += stamp;
    fmt::format_to(std::back_inserter(line), FMT_COMPILE(".{:06}Z "), us % 1000000);
    AppendClean(line, method, 16);
    line += ' ';
    AppendClean(line, path, 200);
    fmt::format_to(std::back_inserter(line), FMT_COMPILE(" {} {}us u="), status, micros);
    line += userHash;
    line += '\n';
  }
  std::lock_guard lock(mutex_);
  // A line that would pass the limit is dropped whole; the next Drain reports the count.
  if (pending_.size() + line.size() > kMaxPending) {
    ++dropped_;
    return;
  }
  pending_ += line;
}

void AccessLog::Flush() {
  if (out_) Drain();
}

bool AccessLog::Reopen() {
  if (!ownsFile_) return true;
  Drain();
  FILE* fresh = std::fopen(path_.c_str(), "a");
  if (!fresh) {
    Logf("service: cannot reopen the request log {}, still writing to the old file", path_);
    return false;
  }
  // Taken only now because Drain locks the same non-recursive mutex. It keeps a batch from being
  // written while out_ is swapped.
  std::lock_guard writing(writeMutex_);
  std::fclose(out_);
  out_ = fresh;
  failed_ = false;
  return true;
}

void AccessLog::Drain() {
  // One writer at a time, and the swap under the same lock, so batches stay in order.
  std::lock_guard writing(writeMutex_);
  std::string batch;
  uint64_t dropped;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
    dropped = dropped_;
    dropped_ = 0;
  }
  if (dropped) Logf("service: request log fell behind, {} lines dropped", dropped);
  // failed_ limits this to one message until a successful Reopen clears it.
  if (!batch.empty() && std::fwrite(batch.data(), 1, batch.size(), out_) != batch.size() && !failed_) {
    failed_ = true;
    Logf("service: writing the request log {} failed, lines are lost", path_);
  }
  std::fflush(out_);
}

void AccessLog::Run() {
  while (true) {
    bool stopping;
    {
      std::unique_lock lock(mutex_);
      // Only the destructor signals; otherwise the wait times out and the thread drains what has
      // gathered.
      wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stop_; });
      stopping = stop_;
    }
    Drain();
    if (stopping) return;
  }
}

}  // namespace vt::server
