// `vortank --simulate` on the real store and the real client: a data folder keeps the
// matches across runs, a service address gets the game's requests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/loopback_server.h"
#include "tests/common/prefs_test_util.h"

namespace vt::reliability {
namespace {

// Gives the exit code of the game, or -1 when the shell could not be run or was ended by a signal.
// The options reach the shell unquoted, so a path in them must hold no spaces.
int RunGame(const std::string& options) {
  const std::string command = std::string(VT_GAME_BINARY) + " --headless " + options + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// -1 stands for a store that will not open, a missing table or a missing key. Opening read-only
// also means that a wrong path is not created as an empty database.
int StoredInt(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // A failed prepare leaves the statement null, hence the check before stepping.
    if (s && sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  // SQLite can hand back a handle even when opening fails, so it is closed on both paths.
  sqlite3_close(db);
  return value;
}

TEST(SimulateOptions, ADataFolderKeepsTheMatchesInItsStore) {
  testing::TempDir dir;
  const std::string data = dir / "game";
  ASSERT_EQ(RunGame("--simulate 2 --seed 3 --data-dir " + data), 0);
  ASSERT_EQ(RunGame("--simulate 2 --seed 4 --data-dir " + data), 0);
  const std::string store = data + "/data/prefs.sqlite";
  ASSERT_TRUE(std::filesystem::exists(store)) << "no store in the data folder";
  // Two runs of 2 matches add up to 4; a store begun afresh by the second run would hold 2.
  EXPECT_EQ(StoredInt(store, "gamesPlayed"), 4);
  EXPECT_GT(StoredInt(store, "money"), 0);
}

// The second match's Continue reloads onto a start screen that offers the gift (freeSkin
// equals gamesPlayed after two matches, and the offer moves freeSkin on to 7); a run that
// stops there, or the next run on the same store, must not lose it: redeemed, it reads 8.
TEST(SimulateOptions, AGiftOfferedBetweenRunsIsRedeemed) {
  testing::TempDir dir;
  const std::string data = dir / "game";
  ASSERT_EQ(RunGame("--simulate 2 --seed 1 --data-dir " + data), 0);
  ASSERT_EQ(RunGame("--simulate 1 --seed 2 --data-dir " + data), 0);
  const std::string store = data + "/data/prefs.sqlite";
  EXPECT_EQ(StoredInt(store, "freeSkin"), 8);
  EXPECT_EQ(StoredInt(store, "videoFreeSkin"), 1);
  EXPECT_EQ(StoredInt(store, "gamesPlayed"), 3);
}

// Answers every request with a name card and notes the targets.
class NameService {
 public:
  NameService() {
    // Listening starts before the thread does, so the port is known and clients can connect once
    // the constructor returns.
    fd_ = test::ListenLoopback(port_);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms limit brings the loop back to `stop_`; a plain blocking accept could keep the
        // destructor's join waiting forever.
        if (poll(&p, 1, 20) <= 0) continue;
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        const std::string head = test::ReadRequestHead(c);
        if (const size_t sp = head.find(' '); sp != std::string::npos) {
          std::lock_guard<std::mutex> lock(mu_);
          // Takes what lies between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and
          // 6, so 2 characters from position 4 give "/a".
          targets_.push_back(head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1));
        }
        const std::string body = "RIVAL|sky";
        test::SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
        close(c);
      }
    });
  }
  ~NameService() {
    stop_ = true;
    // The join comes before the close, so the thread never polls a closed descriptor.
    thread_.join();
    close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> lock(mu_);
    return targets_;
  }

 private:
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> targets_;
};

TEST(SimulateOptions, AServiceAddressGetsTheGamesRequests) {
  NameService service;
  ASSERT_EQ(RunGame("--simulate 2 --seed 3 --service " + service.Url()), 0);
  int names = 0;
  for (const std::string& t : service.Targets()) names += t.rfind("/Vortank/randomName.php?userId=", 0) == 0;
  EXPECT_GE(names, 2) << "requests seen: " << service.Targets().size();
}

}  // namespace
}  // namespace vt::reliability
