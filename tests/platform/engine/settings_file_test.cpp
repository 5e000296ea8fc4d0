// settings.json in odd shapes: whatever stands at its path, the start goes on with the
// defaults and one line, and never blocks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tests/common/file_at_path_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public test::FileAtPath {
 protected:
  SettingsFile() : FileAtPath("settings.json") {}
  void SetUp() override {
    FileAtPath::SetUp();
    unsetenv("VORTANK_SERVICE_URL");
  }

  // LoadSettings on another thread, so a read that blocks fails the test instead of
  // hanging it. `unblock` is what frees a blocked read afterwards.
  Settings LoadWithin(std::chrono::seconds limit, const std::function<void()>& unblock, bool& inTime) {
    auto load = std::async(std::launch::async, [this] { return LoadSettings(path_); });
    inTime = load.wait_for(limit) == std::future_status::ready;
    if (!inTime) unblock();
    return load.get();
  }
};

TEST_F(SettingsFile, AFifoIsNotReadAndTheStartGoesOn) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  setenv("VORTANK_SERVICE_URL", "http://127.0.0.1:9", 1);
  bool inTime = false;
  // A reader blocked opening the FIFO is freed by a writer opening and closing it.
  const Settings s = LoadWithin(std::chrono::seconds(5), [this] {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }, inTime);
  unsetenv("VORTANK_SERVICE_URL");
  EXPECT_TRUE(inTime) << "reading a FIFO at the settings path blocked the start";
  EXPECT_TRUE(Logged("not a regular file")) << "no log line names the FIFO";
  EXPECT_EQ(s.storeListingUrl, Settings{}.storeListingUrl);
  EXPECT_EQ(s.serviceUrl, "http://127.0.0.1:9");  // the environment still applies
}

TEST_F(SettingsFile, AFolderOrADeviceGivesTheDefaultsAndALine) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
      {"character device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(path_, ec);
    log::ClearRecorded();
    c.make(path_);
    bool inTime = false;
    const Settings s = LoadWithin(std::chrono::seconds(5), [] {}, inTime);
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(Logged("not a regular file"));
    EXPECT_EQ(s.serviceUrl, Settings{}.serviceUrl);
  }
}

TEST_F(SettingsFile, ARegularFileAndALinkToOneAreRead) {
  const std::string real = (dir_ / "real.json").string();
  std::ofstream(real) << R"({"serviceUrl": "http://127.0.0.1:4000"})";
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "symlink" : "file");
    std::error_code ec;
    fs::remove(path_, ec);
    if (link) fs::create_symlink(real, path_);
    else fs::copy_file(real, path_);
    EXPECT_EQ(LoadSettings(path_).serviceUrl, "http://127.0.0.1:4000");
  }
  fs::remove(path_);
  log::ClearRecorded();
  EXPECT_EQ(LoadSettings(path_).serviceUrl, Settings{}.serviceUrl);
  EXPECT_TRUE(log::Recorded().empty()) << "a missing file is the ordinary first run: " << log::Recorded()[0];
}

TEST_F(SettingsFile, AFileOver1MBIsNotReadAndGivesTheDefaultsAndALine) {
  const std::string json = R"({"serviceUrl": "http://127.0.0.1:4000"})";
  const struct {
    const char* name;
    uintmax_t size;
    bool read;
  } cases[] = {{"exactly 1 MB", 1u << 20, true}, {"a byte over", (1u << 20) + 1, false}, {"600 MB", 600u << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::ClearRecorded();
    std::ofstream(path_) << json;
    fs::resize_file(path_, c.size);  // the rest is NUL bytes, sparse: no disk for the large one
    if (c.read) {
      // Trailing NULs are not JSON: padded with spaces where the file is read.
      std::ofstream(path_) << json << std::string(c.size - json.size(), ' ');
    }
    const Settings s = LoadSettings(path_);
    EXPECT_EQ(s.serviceUrl, c.read ? "http://127.0.0.1:4000" : Settings{}.serviceUrl);
    EXPECT_EQ(Logged("over 1 MB"), !c.read);
  }
}

// The frame's quality comes from the file, the environment overrides it, and a word that
// is none of the three is a log line and "auto".
TEST_F(SettingsFile, QualityIsReadCheckedAndOverriddenByTheEnvironment) {
  const struct {
    const char* file;  // the "quality" value written, or nullptr for none
    const char* env;   // VORTANK_QUALITY, or nullptr
    const char* expected;
    bool logged;
  } cases[] = {
      {nullptr, nullptr, "auto", false}, {"low", nullptr, "low", false},   {"high", nullptr, "high", false},
      {"high", "low", "low", false},     {"ultra", nullptr, "auto", true}, {"low", "LOW", "auto", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "-") + " / " + (c.env ? c.env : "-"));
    std::ofstream(path_) << (c.file ? std::string(R"({"quality": ")") + c.file + "\"}" : std::string("{}"));
    if (c.env) setenv("VORTANK_QUALITY", c.env, 1);
    else unsetenv("VORTANK_QUALITY");
    log::ClearRecorded();
    EXPECT_EQ(LoadSettings(path_).quality, c.expected);
    bool logged = false;
    for (const std::string& line : log::Recorded()) logged = logged || line.find("settings: quality") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
  unsetenv("VORTANK_QUALITY");
}

// The render scale: 0 (automatic) or 0.5 to 1; a share outside is a line and the nearest
// good one, a negative one automatic; the environment overrides the file.
TEST_F(SettingsFile, RenderScaleIsReadClampedAndOverriddenByTheEnvironment) {
  const struct {
    const char* file;  // the "renderScale" JSON value written, or nullptr for none
    const char* env;   // VORTANK_RENDER_SCALE, or nullptr
    double expected;
    bool logged;
  } cases[] = {
      {nullptr, nullptr, 0, false}, {"0.75", nullptr, 0.75, false}, {"1", nullptr, 1, false},
      {"0.5", nullptr, 0.5, false}, {"0.25", nullptr, 0.5, true},   {"2", nullptr, 1, true},
      {"-1", nullptr, 0, true},     {"0.8", "0.6", 0.6, false},     {"0.8", "0.1", 0.5, true},
      {"0.8", "half", 0.8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "-") + " / " + (c.env ? c.env : "-"));
    std::ofstream(path_) << (c.file ? std::string(R"({"renderScale": )") + c.file + "}" : std::string("{}"));
    if (c.env) setenv("VORTANK_RENDER_SCALE", c.env, 1);
    else unsetenv("VORTANK_RENDER_SCALE");
    log::ClearRecorded();
    EXPECT_DOUBLE_EQ(LoadSettings(path_).renderScale, c.expected);
    bool logged = false;
    for (const std::string& line : log::Recorded())
      logged = logged || line.find("renderScale") != std::string::npos || line.find("VORTANK_RENDER_SCALE") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
  unsetenv("VORTANK_RENDER_SCALE");
}

}  // namespace
}  // namespace vt
