// The game as a process: how it ends on SIGINT and SIGTERM, what it says without a
// display, and which folders it takes from the environment. Runs under Xvfb.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tests/process/child.h"

namespace vt::test {
namespace {
namespace fs = std::filesystem;

class GameProcessTest : public ::testing::Test {
 protected:
  // Named by process id, so that test processes running at once do not delete each other's data.
  fs::path dir_ = fs::temp_directory_path() / ("vt_game_process_" + std::to_string(getpid()));
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
};

// quick_check's answer and the number of keys.
std::pair<std::string, int> CheckStore(const fs::path& file) {
  sqlite3* db = nullptr;
  // Stays as it is when the file cannot be opened. Neither value can be mistaken for a good store,
  // whose answer is "ok" and whose count is not negative.
  std::pair<std::string, int> out{"cannot open", -1};
  // Opening read-only never creates a missing file, so a backup that was not made shows up as
  // "cannot open".
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    auto one = [db](const char* sql) {
      sqlite3_stmt* s = nullptr;
      // If the prefs table is missing the count query yields this text, which atoi turns into 0.
      std::string v = "no answer";
      if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      sqlite3_finalize(s);
      // The text was copied into a string before the finalize, which ends the life of the column's
      // own memory.
      return v;
    };
    out = {one("PRAGMA quick_check"), std::atoi(one("SELECT count(*) FROM prefs").c_str())};
  }
  // SQLite usually hands out a handle even when the open fails, so it is closed on both paths;
  // closing a null one does nothing.
  sqlite3_close(db);
  return out;
}

TEST_F(GameProcessTest, SigintAndSigtermEndTheWindowedGameLikeClosingIt) {
  struct Run {
    int signal;
    fs::path root;
    Child child;
  };
  Run runs[] = {{SIGTERM, dir_ / "term", {}}, {SIGINT, dir_ / "int", {}}};
  // One after the other: a second window would take the focus, and the first would pause.
  for (Run& r : runs) {
    SCOPED_TRACE(strsignal(r.signal));
    fs::create_directories(r.root);
    // The dummy audio driver lets the game start on a machine without a sound device.
    ASSERT_TRUE(r.child.Start({VT_GAME, "--data-dir", r.root.string()}, {{"SDL_AUDIODRIVER", "dummy"}},
                              (r.root / "terminal.txt").string()));
    const fs::path log = r.root / "state" / "vortank.log";
    ASSERT_TRUE(WaitForText(log.string(), "desktop: window", std::chrono::seconds(90))) << r.child.Output();
    // The boot scene's load made the first backup; the quit must make the next one.
    const fs::path backupFile = r.root / "data" / "prefs.sqlite.bak";
    // Polls for up to 600 * 100 ms, a minute, and stops as soon as the backup appears.
    for (int i = 0; i < 600 && !fs::exists(backupFile); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(backupFile)) << Child::ReadFile(log.string());
    // With the first backup gone, a file found at this path after the exit can only have been
    // written later.
    fs::remove(backupFile);
    kill(r.child.pid, r.signal);
    auto status = r.child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "still running after the signal\n" << r.child.Output();
    // A process killed by the signal's default action would not count as exited, so this shows
    // that the game caught the signal and ended by itself.
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << r.child.Output();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << r.child.Output();
    const auto store = CheckStore(r.root / "data" / "prefs.sqlite");
    const auto backup = CheckStore(backupFile);
    EXPECT_EQ(store.first, "ok");
    // Compares both the check's answer and the key count. With the store known to be "ok", a
    // missing backup fails as "cannot open" and -1.
    EXPECT_EQ(backup, store) << "the quit made a fresh backup of the good store";
  }
}

// The child ends soon with a failure and one line on the terminal that says `what`.
void ExpectOneLineRefusal(Child& child, const std::string& what) {
  auto status = child.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  const std::string out = child.Output();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find(what), std::string::npos) << out;
}

// No display named, or one named that nobody answers at (SDL would go on off-screen).
TEST_F(GameProcessTest, WithoutADisplayItSaysSoInOneLineAndFails) {
  for (const char* display : {"", ":4711"}) {
    SCOPED_TRACE(std::string("DISPLAY=") + display);
    Child child;
    ASSERT_TRUE(child.Start({VT_GAME, "--data-dir", dir_.string()},
                            {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                            (dir_ / "terminal.txt").string()));
    ExpectOneLineRefusal(child, "--headless");
  }
}

// Started as a background job is (SIGINT ignored), the game still ends on SIGINT; a second
// game on its profile is refused in one line while it runs, and a kill -9 leaves no lock
// behind. The ads stand-in's lines go to the log only.
TEST_F(GameProcessTest, OneGameAProfileAndSigintEvenFromABackgroundJob) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before);
  auto start = [&](Child& c, const char* name) {
    return c.Start({VT_GAME, "--data-dir", dir_.string()}, {{"SDL_AUDIODRIVER", "dummy"}},
                   (dir_ / name).string());
  };
  Child first, second, third;
  ASSERT_TRUE(start(first, "first.txt"));
  const std::string log = (dir_ / "state" / "vortank.log").string();
  ASSERT_TRUE(WaitForText(log, "Ad Loaded", std::chrono::seconds(90))) << first.Output();

  ASSERT_TRUE(start(second, "second.txt"));
  ExpectOneLineRefusal(second, "already running");
  for (const char* line : {"Loading Ad", "Ad Loaded", "Ads initialization"})
    EXPECT_EQ(first.Output().find(line), std::string::npos) << line << " on the terminal";

  kill(first.pid, SIGKILL);
  first.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(start(third, "third.txt"));
  sigaction(SIGINT, &before, nullptr);
  ASSERT_TRUE(WaitForText((dir_ / "third.txt").string(), "desktop: window", std::chrono::seconds(90)))
      << third.Output();
  kill(third.pid, SIGINT);
  auto status = third.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "SIGINT did not end it\n" << third.Output();
  ASSERT_TRUE(WIFEXITED(*status)) << third.Output();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << third.Output();
}

// Calls ResolveFolders in this process instead of starting the game. Cache and state get relative
// values and fall back to folders under HOME, config gets an absolute one that is used, and data
// is unset and takes its default.
TEST_F(GameProcessTest, RelativeXdgFoldersAreIgnored) {
  log::SetTerminal(false);
  const std::string home = (dir_ / "home").string();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", "rel/cache", 1);
  setenv("XDG_STATE_HOME", "./state", 1);
  const std::string config = (dir_ / "xdg-config").string();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // Starts false, so the check below passes only if ResolveFolders sets it.
  bool ok = false;
  const Folders f = ResolveFolders("", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.cache, home + "/.cache/vortank");
  EXPECT_EQ(f.state, home + "/.local/state/vortank");
  EXPECT_EQ(f.config, config + "/vortank");
  EXPECT_EQ(f.data, home + "/.local/share/vortank");
  EXPECT_TRUE(log::Contains("XDG_CACHE_HOME=\"rel/cache\" is not an absolute path"));
  // The relative folder must not have been created under the working directory either.
  EXPECT_FALSE(fs::exists("rel/cache"));
}

}  // namespace
}  // namespace vt::test
