// The store on a disk that fills up mid-game: writes fail with log lines, the game keeps
// its values in memory and plays on, and everything written before is intact after a
// restart, whether the disk is still full or has room again.
//
// Needs a real tiny filesystem, so it mounts a tmpfs and runs only as root (as in CI).
// Without root, tests/platform/prefs covers the failed write through a file-size limit.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/common/prefs_test_util.h"
#include "tests/reliability/profile_ops.h"

namespace vt::reliability {
namespace {
namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    disk_ = dir_ / "disk";
    fs::create_directory(disk_);
    if (geteuid() != 0 || mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=4m") != 0)
      GTEST_SKIP() << "mounting a tmpfs needs root";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }

  // Writes until the filesystem refuses another byte.
  void FillDisk() {
    std::ofstream out(disk_ + "/filler", std::ios::binary);
    std::string block(4096, 'f');
    while (out.write(block.data(), block.size())) out.flush();
    std::ofstream tail(disk_ + "/filler-tail", std::ios::binary);
    while (tail.put('f')) tail.flush();
  }
  void FreeDisk() {
    fs::remove(disk_ + "/filler");
    fs::remove(disk_ + "/filler-tail");
  }
  std::string Path() const { return disk_ + "/prefs.db"; }

  testing::TempDir dir_;
  std::string disk_;
  bool mounted_ = false;
};

// A match of the game on a full disk: the tally, a video and the purchases it pays for.
void PlayAMatch(PrefStore& s, int i) {
  Tally(s, 300 + i, i % 2 == 0, 12);
  Reward(s);
  Purchase(s, i % kSkins);
  Upgrade(s, i % kPowers);
  s.SetInt("sound", i % 2);
}

TEST_F(FullDisk, WritesFailWithALineAndEarlierWritesSurvive) {
  {
    auto store = OpenSqliteStore(Path());
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) Step(*store, rng);
  }  // quit: checkpoint, backup, and the log is gone, so the next writes must grow a file
  auto store = OpenSqliteStore(Path());
  for (int i = 0; i < 5; ++i) PlayAMatch(*store, i);
  const std::string before = Dump(store->All());
  ASSERT_TRUE(vt::testing::PrefsLines().empty()) << vt::testing::PrefsLines()[0];

  FillDisk();
  log::ClearRecorded();
  auto model = MemoryCopy(store->All());
  for (int i = 5; i < 25; ++i) {
    PlayAMatch(*store, i);
    PlayAMatch(*model, i);
  }
  EXPECT_TRUE(log::Contains("prefs: cannot commit a transaction on " + Path() + " (database or disk is full)"));
  EXPECT_TRUE(log::Contains("prefs: cannot write key \"sound\" to " + Path()));
  EXPECT_EQ(Dump(store->All()), Dump(model->All())) << "the run keeps what it could not write";
  EXPECT_EQ(BalanceProblem(*store), "");
  const size_t failedLines = vt::testing::PrefsLines().size();

  // Quitting on a full disk: the backup cannot be renewed, which says so; nothing crashes.
  store.reset();
  EXPECT_GT(vt::testing::PrefsLines().size(), failedLines);

  struct Restart {
    const char* name;
    bool freeFirst;
  };
  for (const Restart& r : {Restart{"disk still full", false}, Restart{"disk has room again", true}}) {
    SCOPED_TRACE(r.name);
    if (r.freeFirst) FreeDisk();
    log::ClearRecorded();
    auto reopened = OpenSqliteStore(Path());
    EXPECT_TRUE(vt::testing::FilesStartingWith(disk_, "prefs.db.corrupt-").empty());
    EXPECT_EQ(Dump(reopened->All()), before);
    EXPECT_EQ(BalanceProblem(*reopened), "");
    if (r.freeFirst) {
      EXPECT_TRUE(vt::testing::PrefsLines().empty()) << vt::testing::PrefsLines()[0];
      reopened->SetInt("gamesPlayed", 1234);
      reopened.reset();
      EXPECT_EQ(OpenSqliteStore(Path())->GetInt("gamesPlayed"), 1234);
    }
  }
}

}  // namespace
}  // namespace vt::reliability
