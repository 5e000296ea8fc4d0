// A damaged store on open: kept aside byte for byte, one log line, backup restored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <random>

#include "platform/prefs/prefs.h"
#include "tests/common/prefs_test_util.h"

namespace vt {
namespace {
namespace fs = std::filesystem;
using testing::PrefsLines;

// The fixed seed makes every call with the same n return the same bytes. The chain test relies on
// this when it compares the backup with a second RandomBytes(2048) instead of keeping a copy.
std::string RandomBytes(size_t n) {
  std::mt19937 gen(1234);
  std::string out(n, '\0');
  for (auto& ch : out) ch = static_cast<char>(gen() & 0xff);
  return out;
}

// Builds a valid SQLite file with someone else's table, so the store has to notice the wrong
// content rather than a broken format. The path must be free: on an existing store, CREATE TABLE
// would just add a table to it, which is why callers remove the file first. A failed ASSERT here
// leaves this helper, not the calling test.
void MakeForeignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ana', 3);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

struct Damage {
  const char* name;
  // When false, the test deletes the backup before doing the damage and expects an empty store
  // instead of the old values.
  bool keepBackup;
  std::function<void(const std::string& path)> apply;
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class StoreRecovery : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    // A store spread over many pages, so that cutting it in half loses b-tree pages.
    auto s = OpenSqliteStore(Path());
    s->SetInt("money", 7);
    s->SetString("currentSkin", "red");
    // 300 values of 200 bytes make at least 60,000 bytes. The letter cycles with i, so skin299
    // holds 200 times 'n' (299 % 26 = 13).
    for (int i = 0; i < 300; ++i) s->SetString("skin" + std::to_string(i), std::string(200, 'a' + i % 26));
  }  // closing checkpoints, so the file alone holds everything and the backup matches it
  std::string Path() const { return dir_ / "prefs.db"; }
  testing::TempDir dir_;
};

TEST_P(StoreRecovery, KeepsTheDamagedFileAsideAndRestoresTheBackup) {
  const Damage& d = GetParam();
  ASSERT_TRUE(fs::exists(Path() + ".bak"));
  if (!d.keepBackup) fs::remove(Path() + ".bak");
  d.apply(Path());
  // Must be read before the store is opened, because opening moves the damaged file away and puts
  // another in its place.
  const std::string damaged = testing::ReadBytes(Path());
  log::ClearRecorded();

  auto s = OpenSqliteStore(Path());

  auto lines = PrefsLines();
  // One line has to tell the whole story: the move, the name of the file kept aside, and whether a
  // backup or a fresh store took over.
  ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
  EXPECT_NE(lines[0].find("moved it to"), std::string::npos) << lines[0];
  auto aside = testing::FilesStartingWith(dir_.path(), "prefs.db.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(lines[0].find(aside[0]), std::string::npos) << lines[0];
  EXPECT_EQ(testing::ReadBytes(dir_ / aside[0]), damaged) << "the damaged file must be kept as it was";

  if (d.keepBackup) {
    EXPECT_NE(lines[0].find("restored the backup"), std::string::npos) << lines[0];
    EXPECT_EQ(s->GetInt("money"), 7);
    EXPECT_EQ(s->GetString("skin299"), std::string(200, 'a' + 299 % 26));
  } else {
    EXPECT_NE(lines[0].find("fresh store"), std::string::npos) << lines[0];
    // Without a backup nothing is salvaged, even from the truncated file, whose first half is
    // intact.
    EXPECT_TRUE(s->All().empty());
  }

  // The recovered store is a working one.
  s->SetInt("gamesPlayed", 3);
  // Closes the store before reopening it. The quiet reopen below shows that the recovered file is
  // accepted as a normal store and not recovered again.
  s.reset();
  log::ClearRecorded();
  EXPECT_EQ(OpenSqliteStore(Path())->GetInt("gamesPlayed"), 3);
  EXPECT_TRUE(PrefsLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Damages, StoreRecovery,
    ::testing::Values(
        Damage{"ZeroLengthWithBackup", true, [](const std::string& p) { testing::WriteBytes(p, ""); }},
        Damage{"RandomBytesWithBackup", true, [](const std::string& p) { testing::WriteBytes(p, RandomBytes(8192)); }},
        Damage{"RandomBytesWithoutBackup", false,
               [](const std::string& p) { testing::WriteBytes(p, RandomBytes(8192)); }},
        Damage{"ForeignDatabaseWithBackup", true,
               [](const std::string& p) {
                 fs::remove(p);
                 MakeForeignDatabase(p);
               }},
        Damage{"ForeignDatabaseWithoutBackup", false,
               [](const std::string& p) {
                 fs::remove(p);
                 MakeForeignDatabase(p);
               }},
        Damage{"TruncatedWithBackup", true,
               [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        Damage{"TruncatedWithoutBackup", false,
               [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// With both files damaged, recovery has nothing left to restore, so it must end in an empty store
// and still log just one line.
TEST(StoreRecoveryChain, ADamagedBackupIsKeptAsideTooAndAFreshStoreStarts) {
  log::SetTerminal(false);
  testing::TempDir dir;
  const std::string path = dir / "prefs.db";
  // The temporary store is destroyed at the end of this statement, and closing it writes both the
  // main file and its backup.
  OpenSqliteStore(path)->SetInt("money", 7);
  testing::WriteBytes(path, RandomBytes(4096));
  testing::WriteBytes(path + ".bak", RandomBytes(2048));
  log::ClearRecorded();

  auto s = OpenSqliteStore(path);

  ASSERT_EQ(PrefsLines().size(), 1u);
  // Two files are kept aside, yet the backup is still at its own path with its bytes unchanged, so
  // what is kept of it is a copy.
  EXPECT_EQ(testing::FilesStartingWith(dir.path(), "prefs.db.corrupt-").size(), 2u);
  EXPECT_EQ(testing::ReadBytes(path + ".bak"), RandomBytes(2048)) << "the backup itself is never replaced on open";
  EXPECT_FALSE(s->HasKey("money"));
}

}  // namespace
}  // namespace vt
