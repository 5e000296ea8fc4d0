// Damaged store files beyond those of tests/platform/prefs/store_recovery_test.cpp: zeroed pages,
// a write-protected file, a folder in the file's place, a lost log and a log left without
// its database. Each ends with one log line, the bad file kept aside, and the backup, a
// copy of the file or a fresh store in use; never a crash, never a quiet reset.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/common/prefs_test_util.h"
#include "tests/reliability/profile_ops.h"

namespace vt::reliability {
namespace {
namespace fs = std::filesystem;
using vt::testing::PrefsLines;

constexpr int kPage = 4096;

// A whole profile of generation `g`: money g * 100 and enough rows for several pages.
void WriteGeneration(PrefStore& s, int g) {
  PrefScope scope(s);
  s.SetInt("money", g * 100);
  s.SetInt("gen", g);
  for (int i = 0; i < 200; ++i) s.SetString("row" + std::to_string(i), std::string(150, 'a' + (i + g) % 26));
}

// Generation `g` written by a process that dies without closing, so it lives only in the log.
void CrashAfterWriting(const std::string& path, int g) {
  pid_t pid = fork();
  if (pid == 0) {
    auto s = OpenSqliteStore(path);
    WriteGeneration(*s, g);
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

void ZeroBytes(const std::string& path, uintmax_t from, uintmax_t to) {
  std::string bytes = testing::ReadBytes(path);
  for (uintmax_t i = from; i < to && i < bytes.size(); ++i) bytes[i] = '\0';
  testing::WriteBytes(path, bytes);
}

void RemoveWithLogs(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

struct BadFile {
  const char* name;
  std::function<void(const std::string& path)> damage;
  int generation;        // what the store holds after opening (0: a fresh store)
  const char* lineHas;   // the one log line says this; nullptr: no line at all
  const char* asidePrefix;
  bool writeProtected = false;  // open as a user who may not write the file
  friend void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }
};

// Every case starts from a store and backup of generation 2, with the backup of
// generation 1 saved as older.bak.
class BadStoreFiles : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    WriteGeneration(*OpenSqliteStore(Path()), 1);
    fs::copy_file(Path() + ".bak", dir_ / "older.bak");
    WriteGeneration(*OpenSqliteStore(Path()), 2);
  }
  std::string Path() const { return dir_ / "prefs.db"; }

  // "" when opening after the damage behaves; else what went wrong.
  std::string OpenAndCheck(const BadFile& c) {
    log::ClearRecorded();
    auto s = OpenSqliteStore(Path());
    auto lines = PrefsLines();
    if (!c.lineHas && !lines.empty()) return "unexpected line: " + lines[0];
    if (c.lineHas && lines.size() != 1) return "expected one prefs line, got " + std::to_string(lines.size());
    if (c.lineHas && lines[0].find(c.lineHas) == std::string::npos) return "line lacks '" + std::string(c.lineHas) + "': " + lines[0];
    if (c.lineHas && lines[0].find('\n') != std::string::npos) return "line spans lines: " + lines[0];
    auto aside = testing::FilesStartingWith(dir_.path(), c.asidePrefix ? c.asidePrefix : "prefs.db.corrupt-");
    if (c.asidePrefix && aside.empty()) return std::string("nothing kept aside as ") + c.asidePrefix;
    if (c.asidePrefix) {
      std::string named = aside[0];
      for (const char* suffix : {"-wal", "-shm"})
        if (named.ends_with(suffix)) named.resize(named.size() - 4);
      if (lines[0].find(dir_ / named) == std::string::npos) return "line does not name " + named + ": " + lines[0];
    }
    if (!c.asidePrefix && !aside.empty()) return "unexpected file aside: " + aside[0];
    if (s->GetInt("gen") != c.generation) return "generation " + std::to_string(s->GetInt("gen"));
    if (s->GetInt("money") != c.generation * 100) return "money " + std::to_string(s->GetInt("money"));
    if (c.generation > 0 && s->GetString("row199") != std::string(150, 'a' + (199 + c.generation) % 26))
      return "rows of another generation";
    // The store in use is a working file.
    s->SetInt("after", 1);
    s.reset();
    log::ClearRecorded();
    auto again = OpenSqliteStore(Path());
    if (again->GetInt("after") != 1) return "a write after recovery did not persist";
    if (!PrefsLines().empty()) return "reopening logged: " + PrefsLines()[0];
    return "";
  }

  // As root, write protection means nothing, so the open runs as "nobody" in a child.
  std::string OpenAndCheckWithoutWriteAccess(const BadFile& c) {
    for (auto& e : fs::directory_iterator(dir_.path())) chmod(e.path().c_str(), 0444);
    if (geteuid() != 0) return OpenAndCheck(c);
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      (void)!chown(dir_.path().c_str(), 65534, 65534);
      for (auto& e : fs::directory_iterator(dir_.path())) (void)!chown(e.path().c_str(), 65534, 65534);
      std::string problem = setgid(65534) == 0 && setuid(65534) == 0 ? OpenAndCheck(c) : "cannot drop root";
      (void)!write(fds[1], problem.data(), problem.size());
      _exit(0);
    }
    close(fds[1]);
    std::string problem;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) problem.append(buf, n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return problem;
  }

  testing::TempDir dir_;
};

TEST_P(BadStoreFiles, EndInAWorkingStoreWithOneLine) {
  const BadFile& c = GetParam();
  c.damage(Path());
  EXPECT_EQ(c.writeProtected ? OpenAndCheckWithoutWriteAccess(c) : OpenAndCheck(c), "");
}

const BadFile kBadFiles[] = {
    {"ZeroedFirstPage", [](const std::string& p) { ZeroBytes(p, 0, kPage); }, 2, "restored the backup",
     "prefs.db.corrupt-"},
    {"ZeroedInnerPages", [](const std::string& p) { ZeroBytes(p, 2 * kPage, fs::file_size(p) - 2 * kPage); }, 2,
     "restored the backup", "prefs.db.corrupt-"},
    {"ZeroedInnerPagesWithoutBackup",
     [](const std::string& p) {
       fs::remove(p + ".bak");
       ZeroBytes(p, 2 * kPage, fs::file_size(p) - 2 * kPage);
     },
     0, "no backup, started a fresh store", "prefs.db.corrupt-"},
    {"FolderInPlace",
     [](const std::string& p) {
       RemoveWithLogs(p);
       fs::create_directory(p);
       testing::WriteBytes(p + "/note.txt", "someone's folder");
     },
     2, "a folder, not a file", "prefs.db.corrupt-"},
    {"FolderInPlaceWithoutBackup",
     [](const std::string& p) {
       RemoveWithLogs(p);
       fs::remove(p + ".bak");
       fs::create_directory(p);
     },
     0, "no backup, started a fresh store", "prefs.db.corrupt-"},
    // The file is good, only protected; its copy is newer than the backup, so it wins.
    {"ReadOnlyFile",
     [](const std::string& p) { fs::copy_file(fs::path(p).parent_path() / "older.bak", p + ".bak",
                                              fs::copy_options::overwrite_existing); },
     2, "was read-only", "prefs.db.corrupt-", true},
    {"ReadOnlyFileWithoutBackup", [](const std::string& p) { fs::remove(p + ".bak"); }, 2, "was read-only",
     "prefs.db.corrupt-", true},
    // Generation 3 lived only in the log, which is gone. The index left beside it is
    // rebuilt from the empty log, so nothing tells this from a store closed at its last
    // checkpoint, and that is what it holds: at most the last match is lost, as after a
    // power cut.
    {"LogMissing",
     [](const std::string& p) {
       CrashAfterWriting(p, 3);
       fs::remove(p + "-wal");
     },
     2, nullptr, nullptr},
    // The log was written on top of generation 2; replayed over the older backup it would
    // mix two moments' pages.
    {"LogWithoutItsDatabase",
     [](const std::string& p) {
       CrashAfterWriting(p, 3);
       fs::remove(p);
       fs::copy_file(fs::path(p).parent_path() / "older.bak", p + ".bak", fs::copy_options::overwrite_existing);
     },
     1, "its log left alone was moved to", "prefs.db.orphan-"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadStoreFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::reliability
