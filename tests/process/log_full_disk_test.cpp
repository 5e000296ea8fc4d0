// The game on a disk that is full from the start or fills while it plays: the log loses
// its lines and says so once on the terminal, and the matches play on to the end. A file
// size limit stands in for the full disk (writes past it fail as ENOSPC would, with
// SIGXFSZ ignored), so the test needs no filesystem of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/process/child.h"

namespace vt::test {
namespace {
namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LogFullDisk : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("vt_log_full_disk_" + std::to_string(getpid()));
  void SetUp() override { fs::remove_all(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
};

TEST_F(LogFullDisk, TheGamePlaysOnWhenItsLogCannotBeWritten) {
  const struct {
    const char* when;
    const char* blocks;  // of 512 bytes each file may hold
    bool firstLinesKept;
  } cases[] = {{"at start", "0", false}, {"mid-run", "2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const fs::path root = dir_ / c.blocks;
    fs::create_directories(root);
    // Long enough (over a second) for the flusher's turn and for the buffer to fill. The
    // terminal goes through a pipe to a writer without the limit, so it keeps every line.
    const std::string script = std::string("(ulimit -f ") + c.blocks +
                               "; trap '' XFSZ; \"$0\" \"$@\"; echo \"exit status $?\") 2>&1 | cat";
    Child child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", script, VT_GAME, "--headless", "--simulate", "20", "--data-dir",
                             root.string()},
                            {{"ASAN_OPTIONS", "detect_leaks=0"}}, (root / "terminal.txt").string()));
    const auto status = child.Wait(std::chrono::seconds(120));
    ASSERT_TRUE(status.has_value()) << "the game did not end";
    const std::string terminal = child.Output();
    EXPECT_NE(terminal.find("exit status 0\n"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("total: 20 matches"), std::string::npos) << terminal;
    EXPECT_EQ(Count(terminal, "log: cannot write the log file "), 1u) << terminal;
    EXPECT_NE(terminal.find("its lines are dropped from now on"), std::string::npos) << terminal;
    const std::string log = Child::ReadFile((root / "state/vortank.log").string());
    EXPECT_EQ(log.find(" starting; the log is ") != std::string::npos, c.firstLinesKept) << log;
  }
}

}  // namespace
}  // namespace vt::test
