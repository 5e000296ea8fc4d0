// window.json in odd shapes: whatever stands at its path, the window opens at a usable
// size, the start never blocks, and saving replaces the file whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "platform/desktop/desktop.h"
#include "platform/engine/files.h"
#include "platform/engine/log.h"
#include "tests/common/file_at_path_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Tests put something at path_, run the call through Within and check both the result and that it
// came back in time. The base class supplies dir_ and path_.
class WindowStateFile : public test::FileAtPath {
 protected:
  WindowStateFile() : FileAtPath("window.json") {}

  // Runs `work` on another thread so a call that blocks on a FIFO fails the test instead of
  // hanging it; a writer or reader opening the FIFO frees it afterwards.
  template <typename T>
  T Within(const std::function<T()>& work, bool& inTime) {
    // get() and the destructor of a std::async future both wait for the thread, so a worker stuck
    // on a FIFO has to be freed before this function can return.
    auto f = std::async(std::launch::async, work);
    inTime = f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!inTime) {
      // Opening a FIFO for reading and writing does not wait for another end on Linux, and it
      // serves as the missing writer or reader, whichever the stuck thread waits for.
      const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    return f.get();
  }
};

TEST_F(WindowStateFile, WhatStandsAtThePathGivesASizeAndNeverBlocks) {
  const WindowState defaults{540, 960, false};
  // Out-of-range sides are clamped one by one, not replaced by the defaults: width 5 becomes 180
  // and height 99999 becomes 8192.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    WindowState want;
    const char* line;  // "" for none
  } cases[] = {
      {"missing", [](const std::string&) {}, defaults, ""},
      {"remembered", [](const std::string& p) { std::ofstream(p) << R"({"width":720,"height":1280,"fullscreen":true})"; },
       {720, 1280, true}, ""},
      {"out of range", [](const std::string& p) { std::ofstream(p) << R"({"width":5,"height":99999})"; },
       {180, 8192, false}, ""},
      {"malformed", [](const std::string& p) { std::ofstream(p) << R"({"width":)"; }, defaults, "is malformed"},
      {"wrong type", [](const std::string& p) { std::ofstream(p) << R"({"width":"wide"})"; }, defaults, "is malformed"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, defaults, "not a regular file"},
      {"folder", [](const std::string& p) { fs::create_directory(p); }, defaults, "not a regular file"},
      {"just under 1 MB", [](const std::string& p) {
         // The text has 27 bytes and the padding 1048512, so the file is 1048539 bytes long, 37
         // below the limit of 1048576.
         std::ofstream(p) << R"({"width":720,"height":1280})" << std::string((1 << 20) - 64, ' ');
       }, {720, 1280, false}, ""},
      // Sparse: 600 MB that take no disk, and must take no memory either.
      {"600 MB", [](const std::string& p) { std::ofstream(p).close(); fs::resize_file(p, 600u << 20); }, defaults,
       "over 1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // remove_all takes a file, a FIFO or a folder alike, and a path with nothing there is no
    // error, so each case starts from an empty place.
    fs::remove_all(path_, ec);
    log::ClearRecorded();
    c.make(path_);
    bool inTime = false;
    const WindowState s = Within<WindowState>([&] { return LoadWindowState(dir_.string(), defaults); }, inTime);
    EXPECT_TRUE(inTime) << "reading window.json blocked the start";
    EXPECT_EQ(s.width, c.want.width);
    EXPECT_EQ(s.height, c.want.height);
    EXPECT_EQ(s.fullscreen, c.want.fullscreen);
    // A case with no expected line demands an empty log. Recorded()[0] is evaluated only when that
    // check fails, so there is an entry to print.
    if (*c.line) EXPECT_TRUE(Logged(c.line));
    else EXPECT_TRUE(log::Recorded().empty()) << log::Recorded()[0];
  }
}

TEST_F(WindowStateFile, SavingReplacesAFifoOrAnOldFileWhole) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "old file");
    std::error_code ec;
    fs::remove_all(path_, ec);
    // The old text is far longer than the 15 new bytes, so writing over it in place would leave a
    // tail of x's.
    if (fifo) ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    else std::ofstream(path_) << std::string(4096, 'x');
    bool inTime = false;
    const bool ok = Within<bool>([&] { return WriteFileReplacing(path_, "{\"width\": 600}\n", "desktop"); }, inTime);
    EXPECT_TRUE(inTime) << "saving onto a FIFO blocked";
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::is_regular_file(path_));
    std::stringstream text;
    text << std::ifstream(path_).rdbuf();
    EXPECT_EQ(text.str(), "{\"width\": 600}\n");
  }
  size_t files = 0;
  // Counted after both rounds, so a leftover from either the old-file or the FIFO round raises the
  // sum above 1.
  for (auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() || e.is_fifo();
  EXPECT_EQ(files, 1u) << "a temporary file was left beside window.json";
}

}  // namespace
}  // namespace vt
