// A log file that stops taking lines (a full disk): every way a line reaches the file,
// the crash handler's included, drops it and goes on, and the loss is said once.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>

#include "platform/engine/log.h"
#include "platform/engine/log_sink.h"

namespace vt {
namespace {

class FullDiskSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg&) override { throw spdlog::spdlog_ex("Failed writing to file", 28); }
  void flush_() override { throw spdlog::spdlog_ex("Failed flush to file", 28); }
};

size_t Said() {
  size_t n = 0;
  for (const auto& l : log::Recorded()) n += l.starts_with("log: cannot write the log file /full/vortank.log");
  return n;
}

TEST(LogOnAFullDisk, EveryWayToTheFileDropsTheLineAndSaysSoOnce) {
  log::SetTerminal(false);
  const struct {
    const char* how;
    void (*write)();
  } cases[] = {
      {"plain line", [] { Log("a plain line"); }},
      {"warning", [] { Warn("a warning"); }},
      {"crash handler", [] { log::FlushAfterCrash("crash: a last line"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    log::ClearRecorded();
    log::OpenSink(std::make_shared<FullDiskSink>(), "/full/vortank.log");
    EXPECT_NO_THROW(c.write());
    EXPECT_NO_THROW(c.write());
    EXPECT_EQ(Said(), 1u);
    EXPECT_NO_THROW(Log("the game goes on"));
    EXPECT_TRUE(log::Contains("the game goes on"));
  }
  log::SetTerminal(true);
}

}  // namespace
}  // namespace vt
