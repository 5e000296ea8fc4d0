// What the file behind the store guarantees: commits at write, scopes as one unit, a
// fallback when no file can be used, and a write failure that costs nothing earlier.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <limits>

#include "platform/prefs/prefs.h"
#include "tests/common/prefs_test_util.h"

namespace vt {
namespace {
namespace fs = std::filesystem;
using testing::PrefsLines;

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
  }
  std::string Path() const { return dir_ / "prefs.db"; }
  testing::TempDir dir_;
};

// Runs `body` in a child that ends with _exit(code) from inside the body, never through
// destructors, as a crash would. Returns the child's wait status.
int RunChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(SqliteStoreTest, ReopeningKeepsEveryValueAndType) {
  {
    auto s = OpenSqliteStore(Path());
    s->SetInt("min", std::numeric_limits<int32_t>::min());
    s->SetInt("max", std::numeric_limits<int32_t>::max());
    s->SetString("userName", "");
    s->SetString("currentSkin", "Peña \xF0\x9F\x9A\x80");
    s->SetString("flip", "was a string");
    s->SetInt("flip", 4);
  }
  auto s = OpenSqliteStore(Path());
  EXPECT_EQ(s->GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s->GetInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(s->HasKey("userName"));
  EXPECT_EQ(s->GetString("userName"), "");
  EXPECT_EQ(s->GetString("currentSkin"), "Peña \xF0\x9F\x9A\x80");
  EXPECT_EQ(s->GetInt("flip"), 4);
  EXPECT_EQ(s->All().size(), 5u);
  EXPECT_TRUE(PrefsLines().empty());
}

TEST_F(SqliteStoreTest, AWriteSurvivesAProcessThatNeverClosesTheStore) {
  int status = RunChild([&] {
    auto s = OpenSqliteStore(Path());
    s->SetInt("money", 42);
    s->SetString("currentSkin", "red");
    s.release();  // no destructor, no checkpoint: only the commit at write can keep it
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  auto s = OpenSqliteStore(Path());
  EXPECT_EQ(s->GetInt("money"), 42);
  EXPECT_EQ(s->GetString("currentSkin"), "red");
}

TEST_F(SqliteStoreTest, AScopeKilledBeforeItsOutermostEndLeavesNoneOfItsWrites) {
  struct Case {
    const char* name;
    bool nested;     // the purchase runs in an inner scope that does end
    bool endOuter;   // the outer scope ends before the kill
    bool committed;  // both writes expected after the kill
  };
  const Case cases[] = {
      {"killed inside the scope", false, false, false},
      {"killed after the inner scope ended", true, false, false},
      {"killed after the scope ended", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(Path() + suffix, ec);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      auto s = OpenSqliteStore(Path());
      s->SetInt("money", 100);
      s->BeginScope();
      if (c.nested) s->BeginScope();
      s->SetInt("money", 40);
      if (c.nested) s->EndScope();
      s->SetInt("red", 1);
      if (c.endOuter) s->EndScope();
      char byte = 1;
      (void)!write(ready[1], &byte, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto s = OpenSqliteStore(Path());
    EXPECT_EQ(s->GetInt("money"), c.committed ? 40 : 100);
    EXPECT_EQ(s->HasKey("red"), c.committed);
  }
}

TEST_F(SqliteStoreTest, CheckpointLeavesABackupOfThatMoment) {
  auto s = OpenSqliteStore(Path());
  s->SetInt("money", 7);
  s->Checkpoint();
  s->SetInt("money", 8);  // after the backup
  ASSERT_TRUE(fs::exists(Path() + ".bak"));
  EXPECT_TRUE(testing::FilesStartingWith(dir_.path(), "prefs.db.bak-").empty()) << "temporary copy left behind";
  fs::copy_file(Path() + ".bak", dir_ / "copy.db");
  auto copy = OpenSqliteStore(dir_ / "copy.db");
  EXPECT_EQ(copy->GetInt("money"), 7);
  EXPECT_TRUE(PrefsLines().empty());
}

TEST_F(SqliteStoreTest, BackgroundCheckpointSyncsAndBacksUpWhileWritesGoOn) {
  auto s = OpenSqliteStore(Path());
  s->SetInt("money", 7);
  s->CheckpointInBackground();
  // Writes meanwhile neither wait for the worker nor fail.
  for (int i = 0; i < 200; ++i) s->SetInt("coins", i);
  for (int waited = 0; !fs::exists(Path() + ".bak") && waited < 5000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(Path() + ".bak"));
  // The backup (renamed into place whole) and the main file without its log (which only
  // a checkpoint writes) both hold what came before the request.
  fs::copy_file(Path() + ".bak", dir_ / "backup.db");
  fs::copy_file(Path(), dir_ / "main-only.db");
  s->Checkpoint();  // waits for the worker, then its own
  for (const char* copy : {"backup.db", "main-only.db"}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(OpenSqliteStore(dir_ / copy)->GetInt("money"), 7);
  }
  s->SetInt("money", 9);
  s->CheckpointInBackground();
  s.reset();  // closing waits for the worker and checkpoints once more
  EXPECT_EQ(OpenSqliteStore(Path())->GetInt("money"), 9);
  EXPECT_EQ(OpenSqliteStore(Path())->GetInt("coins"), 199);
  EXPECT_TRUE(PrefsLines().empty());
}

TEST_F(SqliteStoreTest, AMissingStoreIsRestoredFromItsBackup) {
  {
    auto s = OpenSqliteStore(Path());
    s->SetInt("money", 7);
  }  // destruction checkpoints and backs up
  fs::remove(Path());
  auto s = OpenSqliteStore(Path());
  EXPECT_EQ(s->GetInt("money"), 7);
  auto lines = PrefsLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("restored the backup"), std::string::npos) << lines[0];
}

TEST_F(SqliteStoreTest, AnUnusableLocationFallsBackToMemoryWithOneLogLine) {
  testing::WriteBytes(dir_ / "plain-file", "x");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing folder", dir_ / "no-such-folder/prefs.db"},
      {"parent is a file", dir_ / "plain-file/prefs.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::ClearRecorded();
    auto s = OpenSqliteStore(c.path);
    ASSERT_NE(s, nullptr);
    auto lines = PrefsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("memory"), std::string::npos) << lines[0];
    s->SetInt("money", 5);
    EXPECT_EQ(s->GetInt("money"), 5);
    s->Checkpoint();
  }
}

TEST_F(SqliteStoreTest, AFailedWriteIsLoggedByKeyAndEarlierWritesStay) {
  int status = RunChild([&] {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit stands in for a full disk
    auto s = OpenSqliteStore(Path());
    s->SetInt("money", 7);
    s->SetString("currentSkin", "red");
    uintmax_t biggest = 0;
    for (const char* suffix : {"", "-wal"}) biggest = std::max(biggest, fs::file_size(Path() + suffix));
    rlimit limit{.rlim_cur = biggest + 8192, .rlim_max = RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int i = 0; i < 64; ++i) s->SetString("big" + std::to_string(i), std::string(4000, 'x'));
    bool logged = log::Contains("prefs: cannot write key \"big");
    bool stillRead = s->GetInt("money") == 7 && s->GetString("big63").size() == 4000;
    s.release();
    return logged && stillRead ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no log line naming the key, or the run lost its values";
  auto s = OpenSqliteStore(Path());
  EXPECT_EQ(s->GetInt("money"), 7);
  EXPECT_EQ(s->GetString("currentSkin"), "red");
  EXPECT_TRUE(testing::FilesStartingWith(dir_.path(), "prefs.db.corrupt-").empty());
}

}  // namespace
}  // namespace vt
