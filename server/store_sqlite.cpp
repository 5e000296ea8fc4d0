#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/log.h"
#include "server/pool.h"
#include "server/store.h"

namespace vt::server {
namespace {

// Each row carries the revision of its last write, so a reader applies only the rows
// written since the revision it has seen.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS vt_players (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " points INTEGER NOT NULL, skin TEXT NOT NULL, revision INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS vt_players_points ON vt_players (points DESC, id);"
    "CREATE TABLE IF NOT EXISTS vt_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO vt_meta (key, value) VALUES ('revision', 0) ON CONFLICT DO NOTHING;";
// Tables made before rows carried their revision gain the column (every row at 0).
const char* kAddRevision = "ALTER TABLE vt_players ADD COLUMN revision INTEGER NOT NULL DEFAULT 0";
const char* kRevisionIndex = "CREATE INDEX IF NOT EXISTS vt_players_revision ON vt_players (revision, id)";
const char* kBumpRevision = "UPDATE vt_meta SET value = value + 1 WHERE key = 'revision' RETURNING value";

struct Conn {
  sqlite3* db = nullptr;
  // The last failure of a silent step, kept past the rollback that would reset it.
  int rc = SQLITE_OK;
  std::string error;
  ~Conn() { sqlite3_close_v2(db); }
};

// SQLite's words, with the two an operator acts on at once said plainly.
std::string Described(int rc, std::string_view words) {
  switch (rc & 0xff) {
    case SQLITE_READONLY: return fmt::format("the database file is read-only ({})", words);
    case SQLITE_FULL: return fmt::format("the disk is full ({})", words);
    default: return std::string(words);
  }
}

// One prepared statement, finalized on every path out.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  explicit operator bool() const { return stmt_ != nullptr; }
  void Bind(int i, std::string_view s) { sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, col)) : std::string();
  }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string path) : path_(std::move(path)) {}

  bool Open(const StoreOptions& o) {
    for (size_t i = 0; i < std::max<size_t>(1, o.connections); ++i) {
      auto c = std::make_unique<Conn>();
      int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
      if (sqlite3_open_v2(path_.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
        Logf("service: sqlite cannot open {}: {}", path_, c->db ? sqlite3_errmsg(c->db) : "out of memory");
        return false;
      }
      // Without a busy time-out, two worker threads writing at once fail with
      // "database is locked" instead of waiting their turn.
      sqlite3_busy_timeout(c->db, o.busyTimeoutMs);
      // Turning a fresh file to WAL takes it whole for a moment: another instance
      // starting at once may have to wait its turn.
      if (!Retried(*c, "open", [&] { return Exec(*c, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr); }))
        return false;
      if (i == 0 && !CreateSchema(*c)) return false;
      pool_.Add(std::move(c));
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
    }
    return true;
  }

  const char* Backend() const override { return "sqlite"; }

  bool Ping() override {
    // Connections keep working on a file that was removed or replaced under them, so ask
    // the folder: the database is only ready while the path still names the open file.
    struct stat st {};
    const bool same = stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
    if (!same) {
      if (!missing_.exchange(true)) Logf("service: sqlite file {} was removed or replaced; not ready", path_);
      return false;
    }
    if (missing_.exchange(false)) Logf("service: sqlite file {} is back; ready", path_);
    auto c = pool_.Take();
    Stmt s(c->db, "SELECT count(*) FROM vt_meta");
    return s && s.Step() == SQLITE_ROW;
  }

  std::optional<int64_t> Revision() override {
    auto c = pool_.Take();
    Stmt s(c->db, "SELECT value FROM vt_meta WHERE key = 'revision'");
    if (!s || s.Step() != SQLITE_ROW) return Fail(*c, "read revision"), std::nullopt;
    return s.Int(0);
  }

  std::optional<std::vector<Player>> LoadRanked() override {
    auto c = pool_.Take();
    Stmt s(c->db, "SELECT id, name, points, skin FROM vt_players ORDER BY points DESC, id");
    if (!s) return Fail(*c, "load players"), std::nullopt;
    std::vector<Player> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      out.push_back({s.Text(0), s.Text(1), static_cast<int32_t>(s.Int(2)), s.Text(3)});
    if (rc != SQLITE_DONE) return Fail(*c, "load players"), std::nullopt;
    return out;
  }

  std::optional<int64_t> Count() override {
    auto c = pool_.Take();
    Stmt s(c->db, "SELECT count(*) FROM vt_players");
    if (!s || s.Step() != SQLITE_ROW) return Fail(*c, "count players"), std::nullopt;
    return s.Int(0);
  }

  std::optional<std::vector<ChangedPlayer>> LoadChanged(int64_t upTo, int64_t fromRevision,
                                                        const std::optional<std::string>& fromId,
                                                        size_t limit) override {
    auto c = pool_.Take();
    Stmt s(c->db, fromId ? "SELECT id, name, points, skin, revision FROM vt_players"
                           " WHERE (revision, id) > (?1, ?2) AND revision <= ?3 ORDER BY revision, id LIMIT ?4"
                         : "SELECT id, name, points, skin, revision FROM vt_players"
                           " WHERE revision > ?1 AND revision <= ?3 ORDER BY revision, id LIMIT ?4");
    if (!s) return Fail(*c, "load changed players"), std::nullopt;
    s.Bind(1, fromRevision);
    if (fromId) s.Bind(2, *fromId);
    s.Bind(3, upTo);
    s.Bind(4, static_cast<int64_t>(limit));
    std::vector<ChangedPlayer> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      out.push_back({{s.Text(0), s.Text(1), static_cast<int32_t>(s.Int(2)), s.Text(3)}, s.Int(4)});
    if (rc != SQLITE_DONE) return Fail(*c, "load changed players"), std::nullopt;
    return out;
  }

  bool Upsert(std::span<const Player> players) override {
    auto c = pool_.Take();
    if (!Exec(*c, "BEGIN IMMEDIATE", "upsert")) return false;
    if (!Insert(*c, players)) {
      Fail(*c, "upsert");
      Exec(*c, "ROLLBACK", "upsert");
      return false;
    }
    return Exec(*c, "COMMIT", "upsert");
  }

  std::optional<size_t> SeedIfEmpty(std::span<const Player> players) override {
    auto c = pool_.Take();
    std::optional<size_t> added;
    bool ok = Retried(*c, "seed", [&] {
      if (!Exec(*c, "BEGIN IMMEDIATE", nullptr)) return false;
      Stmt count(c->db, "SELECT count(*) FROM vt_players");
      bool empty = count && count.Step() == SQLITE_ROW && count.Int(0) == 0;
      bool done = count && (!empty || Insert(*c, players)) && Exec(*c, "COMMIT", nullptr);
      if (!done) Exec(*c, "ROLLBACK", nullptr);
      if (done) added = empty ? players.size() : 0;
      return done;
    });
    return ok ? added : std::nullopt;
  }

  SetResult SetPoints(std::string_view id, int32_t points) override {
    auto c = pool_.Take();
    if (!Exec(*c, "BEGIN IMMEDIATE", "set points")) return SetResult::Failed;
    // The revision moves first so the row can carry it; nothing changed rolls it back.
    auto revision = BumpRevision(*c);
    Stmt s(c->db, "UPDATE vt_players SET points = ?1, revision = ?3 WHERE id = ?2");
    bool ok = revision && static_cast<bool>(s);
    if (ok) {
      s.Bind(1, static_cast<int64_t>(points));
      s.Bind(2, id);
      s.Bind(3, *revision);
      ok = s.Step() == SQLITE_DONE;
    }
    bool found = ok && sqlite3_changes(c->db) > 0;
    if (!ok || !found) {
      if (!ok) Fail(*c, "set points");
      Exec(*c, "ROLLBACK", "set points");
      return ok ? SetResult::UnknownPlayer : SetResult::Failed;
    }
    if (!Exec(*c, "COMMIT", "set points")) return SetResult::Failed;
    return found ? SetResult::Done : SetResult::UnknownPlayer;
  }

 private:
  // Instances starting together on a fresh file race to create it: the schema goes in
  // one immediate transaction, tried again while another holds the file.
  bool CreateSchema(Conn& c) {
    return Retried(c, "create schema", [&] {
      if (!Exec(c, "BEGIN IMMEDIATE", nullptr)) return false;
      bool ok = Exec(c, kSchema, nullptr) &&
                (Stmt(c.db, "SELECT revision FROM vt_players LIMIT 0") || Exec(c, kAddRevision, nullptr)) &&
                Exec(c, kRevisionIndex, nullptr) && Exec(c, "COMMIT", nullptr);
      if (!ok) Exec(c, "ROLLBACK", nullptr);
      return ok;
    });
  }
  // Runs `attempt` until it succeeds or fails for another reason than a busy database,
  // for up to a minute; one log line when it gives up.
  bool Retried(Conn& c, const char* what, const std::function<bool()>& attempt) {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (true) {
      c.rc = SQLITE_OK;
      if (attempt()) return true;
      const int rc = (c.rc != SQLITE_OK ? c.rc : sqlite3_errcode(c.db)) & 0xff;
      if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() > until) {
        Fail(c, what);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Inside a write transaction: a new revision, and `players` written at it.
  bool Insert(Conn& c, std::span<const Player> players) {
    auto revision = BumpRevision(c);
    Stmt s(c.db,
           "INSERT INTO vt_players (id, name, points, skin, revision) VALUES (?1, ?2, ?3, ?4, ?5)"
           " ON CONFLICT (id) DO UPDATE SET name = excluded.name, points = excluded.points, skin = excluded.skin,"
           " revision = excluded.revision");
    bool ok = revision && static_cast<bool>(s);
    for (size_t i = 0; ok && i < players.size(); ++i) {
      const Player& p = players[i];
      s.Bind(1, p.id);
      s.Bind(2, p.name);
      s.Bind(3, static_cast<int64_t>(p.points));
      s.Bind(4, p.skin);
      s.Bind(5, *revision);
      ok = s.Step() == SQLITE_DONE;
      s.Reset();
    }
    return ok;
  }
  // Inside a write transaction: the new revision, for the rows it writes to carry.
  std::optional<int64_t> BumpRevision(Conn& c) {
    Stmt s(c.db, kBumpRevision);
    if (!s || s.Step() != SQLITE_ROW) return std::nullopt;
    int64_t v = s.Int(0);
    if (s.Step() != SQLITE_DONE) return std::nullopt;
    return v;
  }
  bool Exec(Conn& c, const char* sql, const char* what) {
    char* err = nullptr;
    if (sqlite3_exec(c.db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    const int rc = sqlite3_extended_errcode(c.db);
    const std::string words = err ? err : sqlite3_errmsg(c.db);
    sqlite3_free(err);
    if (what) {
      Logf("service: sqlite {} failed on {}: {}", what, path_, Described(rc, words));
    } else if (c.rc == SQLITE_OK) {
      c.rc = rc;
      c.error = words;
    }
    return false;
  }
  void Fail(Conn& c, const char* what) {
    const bool kept = c.rc != SQLITE_OK;
    Logf("service: sqlite {} failed on {}: {}", what, path_,
         kept ? Described(c.rc, c.error) : Described(sqlite3_extended_errcode(c.db), sqlite3_errmsg(c.db)));
    c.rc = SQLITE_OK;
  }

  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::atomic<bool> missing_{false};
  Pool<Conn> pool_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const StoreOptions& options) {
  auto store = std::make_unique<SqliteStore>(options.database);
  if (!store->Open(options)) return nullptr;
  return store;
}

}  // namespace vt::server
