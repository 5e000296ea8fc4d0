#include <cassert>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/engine/log.h"
#include "platform/prefs/pref_map.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/sqlite_db.h"

namespace vt {
namespace {
using prefs_detail::Prepare;
using prefs_detail::Stmt;

enum RowType { kIntRow = 0, kStringRow = 1 };

// Every read is served from `map_`, loaded once at open; every write goes to the file
// first and commits at once (or with its scope), so the map never runs ahead of what a
// crash would leave, except after a failed write, which the run keeps in memory.
class SqliteStore final : public PrefStore {
 public:
  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
    setInt_ = Prepare(db_,
                      "INSERT INTO prefs(key, type, ivalue, svalue) VALUES(?1, 0, ?2, NULL) "
                      "ON CONFLICT(key) DO UPDATE SET type = 0, ivalue = ?2, svalue = NULL",
                      true);
    setString_ = Prepare(db_,
                         "INSERT INTO prefs(key, type, ivalue, svalue) VALUES(?1, 1, NULL, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET type = 1, ivalue = NULL, svalue = ?2",
                         true);
    begin_ = Prepare(db_, "BEGIN IMMEDIATE", true);
    commit_ = Prepare(db_, "COMMIT", true);
    Load();
  }

  ~SqliteStore() override {
    assert(depth_ == 0 && "prefs: store destroyed inside a PrefScope");
    Checkpoint();
    if (worker_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
      }
      worker_.join();
    }
    setInt_.reset();
    setString_.reset();
    begin_.reset();
    commit_.reset();
    sqlite3_close(db_);
  }

  bool HasKey(std::string_view key) override { return map_.Has(key); }
  int32_t GetInt(std::string_view key) override { return map_.GetInt(key); }
  std::string GetString(std::string_view key) override { return map_.GetString(key); }
  std::vector<PrefEntry> All() override { return map_.All(); }

  void SetInt(std::string_view key, int32_t value) override {
    map_.SetInt(key, value);
    if (!CanWrite(key)) return;
    sqlite3_stmt* s = setInt_.get();
    if (s) {
      BindKey(s, key);
      sqlite3_bind_int(s, 2, value);
    }
    Run(s, key);
  }

  void SetString(std::string_view key, std::string_view value) override {
    map_.SetString(key, value);
    if (!CanWrite(key)) return;
    sqlite3_stmt* s = setString_.get();
    if (s) {
      BindKey(s, key);
      // A null pointer would bind SQL NULL; an empty string must stay a string.
      sqlite3_bind_text(s, 2, value.data() ? value.data() : "", static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    Run(s, key);
  }

  void Checkpoint() override {
    assert(depth_ == 0 && "prefs: Checkpoint called inside a PrefScope");
    WaitForWorker();
    CheckpointAndBackUp(db_, path_, SQLITE_CHECKPOINT_FULL);
  }

  void CheckpointInBackground() override {
    assert(depth_ == 0 && "prefs: Checkpoint called inside a PrefScope");
    if (!worker_.joinable() && !StartWorker()) return Checkpoint();
    std::lock_guard lock(mutex_);
    requested_ = true;
    wake_.notify_all();
  }

  void BeginScope() override {
    if (depth_++ > 0) return;
    scopeFailed_ = false;
    int rc = begin_ ? sqlite3_step(begin_.get()) : SQLITE_ERROR;
    if (begin_) sqlite3_reset(begin_.get());
    if (rc != SQLITE_DONE) {
      // Without a transaction the writes would commit one by one, which is exactly what
      // a scope must prevent; they stay in memory instead.
      Logf("prefs: cannot start a transaction on {} ({})", path_, sqlite3_errmsg(db_));
      scopeFailed_ = true;
    }
  }

  void EndScope() override {
    assert(depth_ > 0 && "prefs: EndScope without BeginScope");
    if (--depth_ > 0) return;
    if (scopeFailed_) {
      RollBack();
      return;
    }
    int rc = sqlite3_step(commit_.get());
    sqlite3_reset(commit_.get());
    if (rc != SQLITE_DONE) {
      Logf("prefs: cannot commit a transaction on {} ({})", path_, sqlite3_errmsg(db_));
      RollBack();
    }
  }

 private:
  void Load() {
    Stmt all = Prepare(db_, "SELECT key, type, ivalue, svalue FROM prefs");
    if (!all) {
      Logf("prefs: cannot read store {} ({})", path_, sqlite3_errmsg(db_));
      return;
    }
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
      std::string key(keyText ? keyText : "", sqlite3_column_bytes(all.get(), 0));
      int type = sqlite3_column_int(all.get(), 1);
      if (type == kStringRow) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 3));
        map_.SetString(key, std::string_view(text ? text : "", sqlite3_column_bytes(all.get(), 3)));
        continue;
      }
      sqlite3_int64 v = sqlite3_column_int64(all.get(), 2);
      bool intOk = type == kIntRow && sqlite3_column_type(all.get(), 2) == SQLITE_INTEGER &&
                   v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      if (!intOk) {
        Logf("prefs: key \"{}\" in {} has an unusable value; it reads as absent", key, path_);
        continue;
      }
      map_.SetInt(key, static_cast<int32_t>(v));
    }
    if (rc != SQLITE_DONE) Logf("prefs: cannot read all of store {} ({})", path_, sqlite3_errmsg(db_));
  }

  bool CanWrite(std::string_view key) {
    if (depth_ == 0 || !scopeFailed_) return true;
    Logf("prefs: key \"{}\" kept in memory only: its transaction on {} already failed", key, path_);
    return false;
  }

  static void BindKey(sqlite3_stmt* s, std::string_view key) {
    sqlite3_bind_text(s, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }

  void Run(sqlite3_stmt* s, std::string_view key) {
    int rc = s ? sqlite3_step(s) : SQLITE_ERROR;
    if (s) sqlite3_reset(s);
    if (rc == SQLITE_DONE) return;
    Logf("prefs: cannot write key \"{}\" to {} ({}); it is kept in memory for this run", key, path_,
         sqlite3_errmsg(db_));
    if (depth_ > 0) scopeFailed_ = true;
  }

  void RollBack() {
    if (!sqlite3_get_autocommit(db_)) prefs_detail::Exec(db_, "ROLLBACK");
  }

  // A full checkpoint (which syncs), then, if the store checks out, a fresh backup of it.
  // `mode` FULL waits for writers; PASSIVE never holds one up and is tried again until it
  // has taken in the whole log, which it then syncs as FULL would.
  static void CheckpointAndBackUp(sqlite3* db, const std::string& path, int mode) {
    int rc = SQLITE_OK, log = 0, done = 0;
    for (int attempt = 0;; ++attempt) {
      rc = sqlite3_wal_checkpoint_v2(db, "main", mode, &log, &done);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) break;
      if (rc == SQLITE_OK && log == done) break;
      if (mode == SQLITE_CHECKPOINT_FULL) break;
      // Passive and not all taken in: a write came meanwhile. After a few tries, wait.
      if (attempt == 20) mode = SQLITE_CHECKPOINT_FULL;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (rc != SQLITE_OK || log != done) {
      Logf("prefs: checkpoint of {} failed ({}); the backup was not renewed", path,
           rc == SQLITE_OK || rc == SQLITE_BUSY ? "busy" : sqlite3_errmsg(db));
      return;
    }
    // Only a store that checks out may replace the last good backup.
    Stmt check = Prepare(db, "PRAGMA quick_check");
    auto result = check && sqlite3_step(check.get()) == SQLITE_ROW
                      ? reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))
                      : nullptr;
    if (!result || std::string_view(result) != "ok") {
      Logf("prefs: store {} fails its integrity check ({}); the backup was not renewed", path,
           result ? result : sqlite3_errmsg(db));
      return;
    }
    check.reset();
    std::string error;
    if (!prefs_detail::WriteBackup(db, path, error))
      Logf("prefs: cannot write backup {} ({})", prefs_detail::BackupPath(path), error);
  }

  // The worker has its own connection, used by no other thread.
  bool StartWorker() {
    if (workerFailed_) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      Logf("prefs: cannot open {} for the checkpoint worker ({}); checkpoints stay on the main thread", path_,
           db ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      workerFailed_ = true;
      return false;
    }
    sqlite3_busy_timeout(db, 2000);
    // A connection takes the log's mode when it first reads; until then a checkpoint
    // would find no log and do nothing.
    Stmt mode = Prepare(db, "PRAGMA journal_mode");
    const bool wal = mode && sqlite3_step(mode.get()) == SQLITE_ROW && sqlite3_column_text(mode.get(), 0) &&
                     std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0))) == "wal";
    mode.reset();
    if (!wal || !prefs_detail::Exec(db, "PRAGMA wal_autocheckpoint=0")) {
      Logf("prefs: the checkpoint worker cannot read {} ({}); checkpoints stay on the main thread", path_,
           sqlite3_errmsg(db));
      sqlite3_close(db);
      workerFailed_ = true;
      return false;
    }
    worker_ = std::thread([this, db] { WorkerLoop(db); });
    return true;
  }

  void WorkerLoop(sqlite3* db) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return requested_ || stop_; });
      if (!requested_) break;
      requested_ = false;
      busy_ = true;
      lock.unlock();
      CheckpointAndBackUp(db, path_, SQLITE_CHECKPOINT_PASSIVE);
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
    lock.unlock();
    sqlite3_close(db);
  }

  void WaitForWorker() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !requested_ && !busy_; });
  }

  sqlite3* db_;
  std::string path_;
  prefs_detail::PrefMap map_;
  Stmt setInt_, setString_, begin_, commit_;
  int depth_ = 0;
  bool scopeFailed_ = false;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool requested_ = false, busy_ = false, stop_ = false;
  bool workerFailed_ = false;
};

}  // namespace

std::unique_ptr<PrefStore> OpenSqliteStore(const std::string& path) {
  sqlite3* db = prefs_detail::OpenWithRecovery(path);
  if (!db) return MakeMemoryStore();
  return std::make_unique<SqliteStore>(db, path);
}

}  // namespace vt
