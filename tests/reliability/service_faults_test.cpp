// The web service when its database goes wrong under it, and when it is told to stop in
// the middle of its work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/engine/log.h"
#include "server/board.h"
#include "server/service.h"
#include "tests/common/http_client.h"
#include "tests/common/loopback_server.h"

namespace vt::server {
namespace {
namespace fs = std::filesystem;
using testing::Get;

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "vt-faults-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::vector<Player> SomePlayers(int n) {
  std::vector<Player> out;
  for (int i = 0; i < n; ++i) out.push_back({"p-" + std::to_string(i), "Player" + std::to_string(i), 10 * i, "base"});
  return out;
}

// Another process holding the log index's write, checkpoint and reader locks (bytes 120
// to 127 of the -shm file, where SQLite keeps them), as a stuck tool in the middle of a
// transaction would: no connection can start a read or a write. Held until killed.
pid_t HoldLocked(const std::string& shm) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(shm.c_str(), O_RDWR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 120;
    lock.l_len = 8;
    char ok = 0;
    for (int i = 0; fd >= 0 && !ok && i < 400; ++i) {
      ok = fcntl(fd, F_SETLK, &lock) == 0;
      if (!ok) usleep(5000);
    }
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || !ok) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(ready[0]);
  return pid;
}

// Readiness is checked a few times a second, apart from the requests: it turns soon
// after the database does, not on the very next request.
bool ReadyzTurns(uint16_t port, int status) {
  for (int i = 0; i < 100; ++i) {
    if (Get(port, "/readyz").status == status) return true;
    usleep(50000);
  }
  return false;
}

class ServiceFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    store_ = OpenStore({.database = Database(), .connections = 3, .busyTimeoutMs = 200});
    ASSERT_NE(store_, nullptr);
    ASSERT_TRUE(store_->Upsert(SomePlayers(30)));
    board_ = std::make_unique<Board>(*store_, std::vector<std::string>{"base"}, 10);
    ASSERT_TRUE(board_->Refresh(true));
    access_ = std::make_unique<AccessLog>("off");
    service_ = std::make_unique<Service>(*board_, *store_, *access_,
                                         ServiceOptions{.port = 0, .threads = 2, .timeoutSeconds = 1,
                                                        .rateLimit = 0, .refreshMs = 50});
    ASSERT_TRUE(service_->Start());
  }
  void TearDown() override {
    service_.reset();
    access_.reset();
    board_.reset();
    store_.reset();
  }
  std::string Database() const { return dir_ / "players.sqlite"; }
  uint16_t Port() const { return service_->Port(); }

  TempFolder dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<AccessLog> access_;
  std::unique_ptr<Service> service_;
};

TEST_F(ServiceFaults, ALockedDatabaseIsReported503AndTheGameStillServedThenRecovers) {
  const std::string ranking = Get(Port(), "/Vortank/ranking.php?userId=p-3").body;
  ASSERT_EQ(Get(Port(), "/readyz").status, 200);

  pid_t holder = HoldLocked(Database() + "-shm");
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(ReadyzTurns(Port(), 503));
  auto during = Get(Port(), "/Vortank/ranking.php?userId=p-3");
  EXPECT_EQ(during.status, 200) << "the game's answers come from the cached board";
  EXPECT_EQ(during.body, ranking);
  EXPECT_EQ(Get(Port(), "/Vortank/randomName.php?userId=p-3").status, 200);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  EXPECT_TRUE(ReadyzTurns(Port(), 200));
  EXPECT_EQ(store_->SetPoints("p-3", 999), SetResult::Done);
  EXPECT_TRUE(board_->Refresh());
  EXPECT_NE(Get(Port(), "/Vortank/ranking.php?userId=p-3").body, ranking) << "the new points are served";
}

// A removed file stays open under the service's connections (POSIX keeps the inode), so
// the game is still answered from the cache, but the service is no longer ready.
TEST_F(ServiceFaults, ARemovedDatabaseFileKeepsTheAnswersAndIsNotReady) {
  const std::string ranking = Get(Port(), "/Vortank/ranking.php?userId=p-3").body;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(Database() + suffix);
  for (int i = 0; i < 20; ++i) {
    auto r = Get(Port(), "/Vortank/ranking.php?userId=p-3");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, ranking);
    EXPECT_EQ(Get(Port(), "/Vortank/randomName.php?userId=p-3").status, 200);
  }
  EXPECT_TRUE(ReadyzTurns(Port(), 503));
}

// A file moved away and back (an operator's restore): not ready while it is gone, ready again after.
TEST_F(ServiceFaults, ADatabaseFileMovedAwayAndBackRecovers) {
  EXPECT_EQ(Get(Port(), "/readyz").status, 200);
  fs::rename(Database(), Database() + ".aside");
  EXPECT_TRUE(ReadyzTurns(Port(), 503));
  EXPECT_EQ(Get(Port(), "/Vortank/ranking.php?userId=p-3").status, 200);
  fs::rename(Database() + ".aside", Database());
  EXPECT_TRUE(ReadyzTurns(Port(), 200));
}

// One request on its own connection: what came back, told apart from "never accepted".
enum class Outcome { Answered, Refused, Truncated };

Outcome Request(uint16_t port, const std::string& target, std::string& body) {
  int fd = testing::Connect(port);
  if (fd < 0) return Outcome::Refused;
  std::string raw = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  if (send(fd, raw.data(), raw.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(raw.size())) {
    close(fd);
    return Outcome::Refused;
  }
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
  close(fd);
  // Accepted by the kernel but not yet by the service when it stopped listening.
  if (reply.empty()) return Outcome::Refused;
  size_t head = reply.find("\r\n\r\n");
  size_t length = reply.find("Content-Length: ");
  if (reply.rfind("HTTP/1.1 200", 0) != 0 || head == std::string::npos || length == std::string::npos)
    return Outcome::Truncated;
  size_t expected = std::stoul(reply.substr(length + 16));
  body = reply.substr(head + 4);
  return body.size() == expected ? Outcome::Answered : Outcome::Truncated;
}

// The lines OpenStore logs for `database`, and whether it opened. Run in a child that
// may first drop root, since root writes a read-only file all the same.
std::pair<bool, std::string> OpenInChild(const std::string& database, bool asNobody) {
  int out[2];
  if (pipe(out) != 0) return {false, "no pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (asNobody && geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
      _exit(3);
    log::SetTerminal(false);
    log::ClearRecorded();
    const bool opened = OpenStore({.database = database, .connections = 1}) != nullptr;
    std::string lines;
    for (const auto& l : log::Recorded()) lines += l + "\n";
    (void)!write(out[1], lines.data(), lines.size());
    _exit(opened ? 0 : 1);
  }
  close(out[1]);
  std::string lines;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) lines.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, lines};
}

TEST(ServiceStart, AReadOnlyDatabaseFileOrAFullDiskIsSaidAsSuch) {
  log::SetTerminal(false);
  TempFolder dir;
  fs::create_directories(dir / "ro");
  const std::string readOnly = dir / "ro/players.sqlite";
  ASSERT_NE(OpenStore({.database = readOnly, .connections = 1}), nullptr);
  fs::permissions(dir / "ro", fs::perms::all);
  fs::permissions(fs::path(dir / "ro").parent_path(), fs::perms::all);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (const char* side : {"-wal", "-shm"}) fs::remove(readOnly + side);
  {
    SCOPED_TRACE("read-only file");
    auto [opened, lines] = OpenInChild(readOnly, true);
    EXPECT_FALSE(opened) << lines;
    EXPECT_NE(lines.find("is read-only"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("not an error"), std::string::npos) << lines;
  }

  // A full disk: a small filesystem of its own, which needs root to mount.
  const std::string disk = dir / "disk";
  fs::create_directories(disk);
  if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    std::printf("the full-disk case needs root to mount a tmpfs; left out\n");
    return;
  }
  {
    std::ofstream filler(disk + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  {
    std::ofstream tail(disk + "/filler-tail", std::ios::binary);
    while (tail.put('f')) tail.flush();
  }
  {
    SCOPED_TRACE("full disk");
    auto [opened, lines] = OpenInChild(disk + "/players.sqlite", false);
    EXPECT_FALSE(opened) << lines;
    EXPECT_NE(lines.find("the disk is full"), std::string::npos) << lines;
  }
  umount2(disk.c_str(), MNT_DETACH);
}

TEST(ServiceShutdown, SigtermUnderLoadAnswersWhatItTookAndKeepsTheData) {
  log::SetTerminal(false);
  TempFolder dir;
  const std::string db = dir / "players.sqlite";
  int port = 0;
  close(test::ListenLoopback(port));
  const std::string portText = std::to_string(port);
  pid_t service = fork();
  if (service == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(VT_SERVICE_BINARY, VT_SERVICE_BINARY, "--port", portText.c_str(), "--database", db.c_str(),
          "--access-log", "off", "--rate-limit", "0", "--seed-if-empty", "200", "--threads", "2",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Up when it answers.
  for (int i = 0; i < 500 && Get(port, "/healthz").status != 200; ++i) usleep(10000);
  ASSERT_EQ(Get(port, "/healthz").status, 200);

  std::atomic<int> answered{0}, refused{0}, truncated{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        std::string body;
        const std::string target = (i % 2 ? "/Vortank/ranking.php?userId=p-" : "/Vortank/randomName.php?userId=p-") +
                                   std::to_string(c);
        switch (Request(static_cast<uint16_t>(port), target, body)) {
          case Outcome::Answered: ++answered; break;
          case Outcome::Refused: ++refused; break;
          case Outcome::Truncated: ++truncated; break;
        }
        if (refused > 0 && i > 5) return;  // it has stopped listening
      }
    });
  }
  while (answered < 400) usleep(1000);
  kill(service, SIGTERM);
  int status = 0;
  waitpid(service, &status, 0);
  stop = true;
  for (auto& t : clients) t.join();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(truncated, 0) << "a request the service had taken was cut off";
  std::cout << "SIGTERM under load: " << answered << " answered, " << refused << " refused after it, " << truncated
            << " cut off\n";
  sqlite3* check = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &check), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(check, "PRAGMA quick_check", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
  sqlite3_finalize(s);
  sqlite3_prepare_v2(check, "SELECT count(*) FROM vt_players", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 200);
  sqlite3_finalize(s);
  sqlite3_close(check);
}

}  // namespace
}  // namespace vt::server
