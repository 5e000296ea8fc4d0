#pragma once
// Internal to the SQLite store: opening with recovery, the backup copy, and small
// statement helpers shared by both.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace vt::prefs_detail {

constexpr int kSchemaVersion = 1;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Null when `sql` does not prepare; sqlite3_errmsg(db) says why.
Stmt Prepare(sqlite3* db, const char* sql, bool persistent = false);
// Runs a statement that returns no rows we need. False on error.
bool Exec(sqlite3* db, const char* sql);

// A connection to `path` with our schema and pragmas in place, after moving a damaged
// file aside and restoring the backup if needed. Null (after one log line) when no file
// can be used; the caller then keeps preferences in memory.
sqlite3* OpenWithRecovery(const std::string& path);

// Copies the open database to `<path>.bak` through a temporary file and a rename, so a
// crash mid-copy never leaves a half backup. On failure returns false and sets `error`.
bool WriteBackup(sqlite3* db, const std::string& path, std::string& error);

std::string BackupPath(const std::string& path);

}  // namespace vt::prefs_detail
