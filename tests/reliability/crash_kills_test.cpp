// SIGKILL at random moments while a child writes the profile through the game's store.
// After every kill the file must hold every write the child reported done (it reports
// after the call returned), at most the one operation in flight on top, coins that
// balance against what they bought, and pass quick_check.
//
// VT_KILLS (default 300) and VT_KILL_SEED (default 7) set the run; bench/reliability/
// runs the long one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/prefs/prefs_test_util.h"
#include "tests/reliability/profile_ops.h"

namespace vt::reliability {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::mt19937 OpsRng(int seed, int kill) { return std::mt19937(static_cast<uint32_t>(seed * 1000003 + kill)); }

// The child: opens the store and runs operations until killed, reporting each one's count.
[[noreturn]] void RunWriter(const std::string& path, int seed, int kill, int reportFd) {
  auto store = OpenSqliteStore(path);
  auto rng = OpsRng(seed, kill);
  for (int32_t n = 1; n < 1'000'000; ++n) {
    Step(*store, rng);
    if (write(reportFd, &n, sizeof n) != sizeof n) _exit(3);
  }
  _exit(2);  // never reached in practice: the parent kills long before
}

// Reads the file the way a fresh start would, but without the checkpoint a close would
// do, so the next child meets the WAL the killed one left. Sets `check` to quick_check's
// first row.
std::vector<PrefEntry> ReadRaw(const std::string& path, std::string& check) {
  sqlite3* db = nullptr;
  std::vector<PrefEntry> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    check = sqlite3_errmsg(db);
    sqlite3_close(db);
    return out;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
  check = s && sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                             : sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT key, type, ivalue, svalue FROM prefs ORDER BY key", -1, &s, nullptr);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    PrefEntry e;
    e.key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    e.isString = sqlite3_column_int(s, 1) == 1;
    if (e.isString) e.stringValue = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    else e.intValue = sqlite3_column_int(s, 2);
    out.push_back(std::move(e));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

struct Kill {
  int reported = 0;  // operations the child said were done
  bool signalled = false;
};

Kill KillWriterAtRandom(const std::string& path, int seed, int kill, std::mt19937& timing) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunWriter(path, seed, kill, fds[1]);
  }
  close(fds[1]);
  const int waitFor = std::uniform_int_distribution<int>(0, 59)(timing);
  const int thenMicros = std::uniform_int_distribution<int>(0, 499)(timing);
  Kill k;
  int32_t n = 0;
  while (k.reported < waitFor && read(fds[0], &n, sizeof n) == sizeof n) k.reported = n;
  usleep(thenMicros);
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  k.signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (read(fds[0], &n, sizeof n) == sizeof n) k.reported = n;  // reports already in the pipe
  close(fds[0]);
  return k;
}

TEST(CrashKills, EveryReportedWriteSurvivesAndCoinsBalance) {
  log::SetTerminal(false);
  const int kills = EnvInt("VT_KILLS", 300);
  const int seed = EnvInt("VT_KILL_SEED", 7);
  testing::TempDir dir;
  const std::string path = dir / "prefs.db";
  std::mt19937 timing(static_cast<uint32_t>(seed));
  std::vector<PrefEntry> state;  // what the file held after the previous kill
  int inFlightCommitted = 0, totalOps = 0, fullReopens = 0;

  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
    Kill k = KillWriterAtRandom(path, seed, kill, timing);
    ASSERT_TRUE(k.signalled) << "the writer ended before the kill";

    // Replay what the child reported, then the one operation that may have been in flight.
    auto model = MemoryCopy(state);
    auto rng = OpsRng(seed, kill);
    for (int i = 0; i < k.reported; ++i) Step(*model, rng);
    const std::string done = Dump(model->All());
    Step(*model, rng);
    const std::string withNext = Dump(model->All());

    std::string check;
    std::vector<PrefEntry> got = ReadRaw(path, check);
    if (std::filesystem::exists(path)) {
      ASSERT_EQ(check, "ok");
    }
    const std::string gotText = Dump(got);
    ASSERT_TRUE(gotText == done || gotText == withNext)
        << "after " << k.reported << " reported operations the file holds\n"
        << gotText << "expected\n"
        << done << "or, with the operation in flight\n"
        << withNext;
    if (gotText != done) ++inFlightCommitted;
    auto reopened = MemoryCopy(got);
    ASSERT_EQ(BalanceProblem(*reopened), "");
    totalOps += k.reported;

    // Now and then through the game's own open, which would log any recovery it needed;
    // closing it checkpoints, as a normal quit after a crash would.
    if (kill % 10 == 9 || kill == kills - 1) {
      log::ClearRecorded();
      auto store = OpenSqliteStore(path);
      EXPECT_EQ(Dump(store->All()), gotText);
      EXPECT_TRUE(testing::PrefsLines().empty()) << testing::PrefsLines()[0];
      ++fullReopens;
    }
    state = std::move(got);
  }
  EXPECT_TRUE(testing::FilesStartingWith(dir.path(), "prefs.db.corrupt-").empty());
  auto final = MemoryCopy(state);
  std::cout << "crash kills: " << kills << " survived (seed " << seed << "), " << totalOps
            << " operations reported done, " << inFlightCommitted
            << " kills found the operation in flight committed, " << fullReopens << " reopened by the game, "
            << final->GetInt("gamesPlayed") << " tallies and " << final->GetInt("earned") << " coins earned in all\n";
}

}  // namespace
}  // namespace vt::reliability
