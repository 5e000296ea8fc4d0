// Opening the preference store and recovering from a damaged one. The rule throughout:
// never overwrite or delete a file the player may need; move it aside and say so.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/engine/log.h"
#include "platform/prefs/sqlite_db.h"

namespace vt::prefs_detail {
namespace fs = std::filesystem;
namespace {

enum class Health { Good, Empty, Foreign, Damaged, Newer, ReadOnly, Unusable };

struct Probe {
  Health health = Health::Unusable;
  std::string reason;
  sqlite3* db = nullptr;  // open unless Unusable
};

const char* const kSuffixes[] = {"-wal", "-shm"};

bool IsAccessError(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_READONLY ||
         primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_AUTH ||
         primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Probe Fail(sqlite3* db, int rc, std::string reason) {
  return Probe{.health = IsAccessError(rc) ? Health::Unusable : Health::Damaged, .reason = std::move(reason), .db = db};
}

// Checks the file without writing to it: a foreign database must stay byte-identical
// until it has been moved aside, so the journal mode is only set once it proved ours.
Probe ProbeStore(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return Probe{.health = Health::Unusable, .reason = reason, .db = nullptr};
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);

  Stmt check = Prepare(db, "PRAGMA quick_check");
  if (!check) return Fail(db, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return Fail(db, rc, sqlite3_errmsg(db));
  auto first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (!first || std::string_view(first) != "ok") {
    // quick_check's text spans lines; the story must stay one log line.
    std::string text = first ? first : "?";
    std::replace(text.begin(), text.end(), '\n', ' ');
    return Probe{.health = Health::Damaged, .reason = "integrity check: " + text, .db = db};
  }
  check.reset();

  Stmt tables = Prepare(db,
                        "SELECT count(*), sum(name = 'meta'), sum(name = 'prefs') "
                        "FROM sqlite_schema WHERE type = 'table'");
  if (!tables || sqlite3_step(tables.get()) != SQLITE_ROW)
    return Fail(db, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  int total = sqlite3_column_int(tables.get(), 0);
  bool hasMeta = sqlite3_column_int(tables.get(), 1) > 0;
  bool hasPrefs = sqlite3_column_int(tables.get(), 2) > 0;
  tables.reset();
  if (total == 0) return Probe{.health = Health::Empty, .reason = "empty", .db = db};
  if (!hasMeta || !hasPrefs) return Probe{.health = Health::Foreign, .reason = "not a preference store", .db = db};

  Stmt version = Prepare(db, "SELECT value FROM meta WHERE name = 'schema'");
  if (!version) return Fail(db, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  if (sqlite3_step(version.get()) != SQLITE_ROW)
    return Probe{.health = Health::Foreign, .reason = "no schema version", .db = db};
  int v = sqlite3_column_int(version.get(), 0);
  if (v > kSchemaVersion) return Probe{.health = Health::Newer, .reason = "schema " + std::to_string(v), .db = db};
  if (v < 1) return Probe{.health = Health::Foreign, .reason = "bad schema version", .db = db};
  // SQLite quietly opens a write-protected file read-only; every write would then fail.
  if (sqlite3_db_readonly(db, "main") == 1) return Probe{.health = Health::ReadOnly, .reason = "read-only", .db = db};
  return Probe{.health = Health::Good, .reason = {}, .db = db};
}

// WAL with synchronous=NORMAL: a commit is one write() into the log, not an fsync, and
// survives a crash of the game; the explicit checkpoints sync. Automatic checkpoints are
// off because one stalls a write by milliseconds, a visible hitch in a match.
bool Configure(sqlite3* db, bool createSchema, std::string& error) {
  Stmt mode = Prepare(db, "PRAGMA journal_mode=WAL");
  if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) {
    error = sqlite3_errmsg(db);
    return false;
  }
  auto got = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
  if (!got || std::string_view(got) != "wal") {
    error = std::string("journal mode stays ") + (got ? got : "?");
    return false;
  }
  mode.reset();
  bool ok = Exec(db, "PRAGMA synchronous=NORMAL") && Exec(db, "PRAGMA wal_autocheckpoint=0");
  if (ok && createSchema) {
    ok = Exec(db,
              "BEGIN IMMEDIATE;"
              "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL,"
              " ivalue INTEGER, svalue TEXT) WITHOUT ROWID;"
              "INSERT OR IGNORE INTO meta(name, value) VALUES('schema', 1);"
              "COMMIT;");
    if (!ok) Exec(db, "ROLLBACK");
  }
  if (!ok) error = sqlite3_errmsg(db);
  return ok;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves a -wal/-shm left without their database aside. Applied to a restored backup, a
// log written against another state of the file would mix pages of two moments, which
// can debit without granting and still pass quick_check.
std::optional<std::string> MoveOrphansAside(const std::string& path) {
  if (!fs::exists(path + "-wal") && !fs::exists(path + "-shm")) return std::nullopt;
  std::string aside = path + ".orphan-" + Timestamp();
  std::error_code ec;
  for (const char* suffix : kSuffixes) {
    if (fs::exists(path + suffix)) fs::rename(path + suffix, aside + suffix, ec);
  }
  return aside;
}

// Renames the store and its -wal/-shm to `<path>.corrupt-<time>`; a second damaged file
// in the same second gets a counter rather than replacing the first.
std::optional<std::string> MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + Timestamp();
  std::string aside = base;
  for (int n = 2; fs::exists(aside) || fs::exists(aside + "-wal"); ++n) aside = base + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) return std::nullopt;
  for (const char* suffix : kSuffixes) {
    if (fs::exists(path + suffix)) fs::rename(path + suffix, aside + suffix, ec);
  }
  return aside;
}

bool RestoreBackup(const std::string& path) {
  std::string tmp = path + ".restore-tmp";
  std::error_code ec;
  fs::copy_file(BackupPath(path), tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, path, ec);
  return !ec;
}

sqlite3* Finish(Probe& p, bool createSchema, const std::string& path, const std::string& story) {
  std::string error;
  if (!Configure(p.db, createSchema, error)) {
    sqlite3_close(p.db);
    Logf("prefs: cannot use store {} ({}); keeping preferences in memory for this run", path, error);
    return nullptr;
  }
  if (!story.empty()) Log(story);
  return p.db;
}

// Copies the open database to `dest` through a temporary file and a rename, so a crash
// mid-copy never leaves half a file under that name.
bool CopyDatabase(sqlite3* db, const std::string& dest, std::string& error) {
  std::string tmp = dest + "-tmp";
  std::error_code ec;
  fs::remove(tmp, ec);  // a half copy from an earlier crash; never the destination itself
  sqlite3* dst = nullptr;
  if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = dst ? sqlite3_errmsg(dst) : "cannot open";
    sqlite3_close(dst);
    return false;
  }
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", db, "main");
  int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(dst);
  if (b) sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(dst);
    sqlite3_close(dst);
    fs::remove(tmp, ec);
    return false;
  }
  sqlite3_close(dst);  // the copy committed with synchronous=FULL, so it is on disk
  fs::rename(tmp, dest, ec);
  if (ec) {
    error = ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  // The rename itself must reach the disk before we call the copy good.
  int dir = ::open(fs::path(dest).parent_path().empty() ? "." : fs::path(dest).parent_path().c_str(), O_RDONLY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// A good store that cannot be written: moved aside, and the game goes on from a writable
// copy of it, which loses nothing (the backup may be older).
sqlite3* ReplaceWithWritableCopy(Probe& p, const std::string& path) {
  std::optional<std::string> aside = MoveAside(path);
  std::string error = "cannot be moved aside";
  if (aside && CopyDatabase(p.db, path, error)) {
    sqlite3_close(p.db);
    Probe copy = ProbeStore(path);
    if (copy.health == Health::Good)
      return Finish(copy, false, path,
                    fmt::format("prefs: store {} was read-only; moved it to {} and went on with a writable copy", path,
                                *aside));
    error = copy.reason;
    sqlite3_close(copy.db);
  } else {
    sqlite3_close(p.db);
  }
  Logf("prefs: store {} is read-only and {}; keeping preferences in memory for this run", path, error);
  return nullptr;
}

}  // namespace

std::string BackupPath(const std::string& path) { return path + ".bak"; }

sqlite3* OpenWithRecovery(const std::string& path) {
  const bool hasBackup = fs::exists(BackupPath(path));
  if (!fs::exists(path) && hasBackup) {
    std::optional<std::string> orphans = MoveOrphansAside(path);
    std::string orphanNote = orphans ? fmt::format(" (its log left alone was moved to {})", *orphans) : "";
    if (!RestoreBackup(path)) {
      Logf("prefs: store {} is missing and its backup cannot be copied; keeping preferences in memory for this run", path);
      return nullptr;
    }
    Probe restored = ProbeStore(path);
    if (restored.health == Health::Good)
      return Finish(restored, false, path,
                    fmt::format("prefs: store {} was missing{}; restored the backup", path, orphanNote));
    sqlite3_close(restored.db);
    // Falls through to the damaged path below, which keeps the bad copy aside.
  }

  // A folder where the file should be opens as nothing at all; it is moved aside like a
  // damaged file rather than leaving the player without a store.
  Probe p = fs::is_directory(path) ? Probe{.health = Health::Damaged, .reason = "a folder, not a file", .db = nullptr}
                                   : ProbeStore(path);
  switch (p.health) {
    case Health::Good: return Finish(p, false, path, {});
    case Health::Empty:
      if (!hasBackup) return Finish(p, true, path, {});  // first run
      break;
    case Health::Foreign:
    case Health::Damaged: break;
    case Health::ReadOnly: return ReplaceWithWritableCopy(p, path);
    case Health::Newer:
      sqlite3_close(p.db);
      Logf("prefs: store {} was written by a newer version ({}); keeping preferences in memory for this run", path,
           p.reason);
      return nullptr;
    case Health::Unusable:
      sqlite3_close(p.db);
      Logf("prefs: cannot open store {} ({}); keeping preferences in memory for this run", path, p.reason);
      return nullptr;
  }

  sqlite3_close(p.db);
  std::optional<std::string> aside = MoveAside(path);
  if (!aside) {
    Logf("prefs: store {} is damaged ({}) and cannot be moved aside; keeping preferences in memory for this run", path,
         p.reason);
    return nullptr;
  }
  std::string story = fmt::format("prefs: store {} was damaged ({}); moved it to {}", path, p.reason, *aside);
  if (hasBackup && RestoreBackup(path)) {
    Probe restored = ProbeStore(path);
    if (restored.health == Health::Good) return Finish(restored, false, path, story + " and restored the backup");
    sqlite3_close(restored.db);
    std::optional<std::string> badCopy = MoveAside(path);
    story += fmt::format("; the backup is damaged too ({}), its copy moved to {}", restored.reason,
                         badCopy.value_or("(not moved)"));
    if (!badCopy) {
      Log(story);
      return nullptr;
    }
  }
  Probe fresh = ProbeStore(path);
  if (fresh.health != Health::Empty) {
    sqlite3_close(fresh.db);
    Logf("{}; cannot start a fresh store ({}); keeping preferences in memory for this run", story, fresh.reason);
    return nullptr;
  }
  return Finish(fresh, true, path, story + (hasBackup ? "; started a fresh store" : "; no backup, started a fresh store"));
}

bool WriteBackup(sqlite3* db, const std::string& path, std::string& error) {
  return CopyDatabase(db, BackupPath(path), error);
}

Stmt Prepare(sqlite3* db, const char* sql, bool persistent) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
  return Stmt(s);
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace vt::prefs_detail
