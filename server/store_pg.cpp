#include <libpq-fe.h>
#include <poll.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/engine/log.h"
#include "server/pool.h"
#include "server/store.h"

namespace vt::server {
namespace {

// Each row carries the revision of its last write, so a reader applies only the rows
// written since the revision it has seen; older tables gain the column (every row at 0).
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS vt_players (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " points INTEGER NOT NULL, skin TEXT NOT NULL, revision BIGINT NOT NULL DEFAULT 0);"
    "ALTER TABLE vt_players ADD COLUMN IF NOT EXISTS revision BIGINT NOT NULL DEFAULT 0;"
    "CREATE INDEX IF NOT EXISTS vt_players_points ON vt_players (points DESC, id);"
    "CREATE INDEX IF NOT EXISTS vt_players_revision ON vt_players (revision, id);"
    "CREATE TABLE IF NOT EXISTS vt_meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);"
    "INSERT INTO vt_meta (key, value) VALUES ('revision', 0) ON CONFLICT DO NOTHING;";
// Taken first in every write: the row lock on the revision orders the writers, so a
// reader that sees revision R also sees every row marked R or below.
const char* kBumpRevision = "UPDATE vt_meta SET value = value + 1 WHERE key = 'revision' RETURNING value";

// An arbitrary key: instances starting together take turns creating the schema, since
// CREATE ... IF NOT EXISTS alone races on the catalogue.
const char* kSchemaLock = "SELECT pg_advisory_lock(7317001)";
const char* kSchemaUnlock = "SELECT pg_advisory_unlock(7317001)";

struct Conn {
  PGconn* pg = nullptr;
  bool broken = false;  // gave no answer in time: re-opened before the next use
  ~Conn() { PQfinish(pg); }
};

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  PGresult* get() const { return r_; }
  bool Ok() const {
    auto s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(r_); }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
  }

 private:
  PGresult* r_;
};

class PostgresStore final : public Store {
 public:
  bool Open(const StoreOptions& o) {
    timeoutMs_ = std::max(1000, o.queryTimeoutMs);
    // Ahead of the operator's connection string, which may set its own.
    std::string connectTimeout = std::to_string((timeoutMs_ + 999) / 1000);
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {connectTimeout.c_str(), o.database.c_str(), nullptr};
    for (size_t i = 0; i < std::max<size_t>(1, o.connections); ++i) {
      auto c = std::make_unique<Conn>();
      c->pg = PQconnectdbParams(keys, values, 1);
      if (!c->pg || PQstatus(c->pg) != CONNECTION_OK || !Session(*c)) {
        Logf("service: postgres cannot connect: {}", Oneline(c->pg ? PQerrorMessage(c->pg) : "out of memory"));
        return false;
      }
      // Notices ("relation already exists, skipping") would go to standard error.
      PQsetNoticeProcessor(c->pg, [](void*, const char*) {}, nullptr);
      if (i == 0) {
        bool ok = Exec(*c, kSchemaLock, "create schema") && Exec(*c, kSchema, "create schema");
        Exec(*c, kSchemaUnlock, "create schema");
        if (!ok) return false;
      }
      pool_.Add(std::move(c));
    }
    return true;
  }

  const char* Backend() const override { return "postgres"; }

  bool Ping() override {
    auto c = Take();
    Result r(Run(*c, "SELECT 1"));
    return r.Ok();
  }

  std::optional<int64_t> Revision() override {
    auto c = Take();
    Result r(Run(*c, "SELECT value FROM vt_meta WHERE key = 'revision'"));
    if (!r.Ok() || r.Rows() != 1) return Fail(*c, "read revision"), std::nullopt;
    return std::stoll(r.Text(0, 0));
  }

  std::optional<std::vector<Player>> LoadRanked() override {
    auto c = Take();
    Result r(Run(*c, "SELECT id, name, points, skin FROM vt_players ORDER BY points DESC, id"));
    if (!r.Ok()) return Fail(*c, "load players"), std::nullopt;
    std::vector<Player> out;
    out.reserve(r.Rows());
    for (int i = 0; i < r.Rows(); ++i)
      out.push_back({r.Text(i, 0), r.Text(i, 1), static_cast<int32_t>(std::stol(r.Text(i, 2))), r.Text(i, 3)});
    return out;
  }

  std::optional<int64_t> Count() override {
    auto c = Take();
    Result r(Run(*c, "SELECT count(*) FROM vt_players"));
    if (!r.Ok()) return Fail(*c, "count players"), std::nullopt;
    return std::stoll(r.Text(0, 0));
  }

  std::optional<std::vector<ChangedPlayer>> LoadChanged(int64_t upTo, int64_t fromRevision,
                                                        const std::optional<std::string>& fromId,
                                                        size_t limit) override {
    auto c = Take();
    std::string from = std::to_string(fromRevision), to = std::to_string(upTo), n = std::to_string(limit);
    const char* values[] = {from.c_str(), to.c_str(), n.c_str(), fromId ? fromId->c_str() : nullptr};
    Result r(Run(*c,
                 fromId ? "SELECT id, name, points, skin, revision FROM vt_players"
                          " WHERE (revision, id) > ($1::bigint, $4) AND revision <= $2::bigint"
                          " ORDER BY revision, id LIMIT $3::bigint"
                        : "SELECT id, name, points, skin, revision FROM vt_players"
                          " WHERE revision > $1::bigint AND revision <= $2::bigint"
                          " ORDER BY revision, id LIMIT $3::bigint",
                 fromId ? 4 : 3, values));
    if (!r.Ok()) return Fail(*c, "load changed players"), std::nullopt;
    std::vector<ChangedPlayer> out;
    out.reserve(r.Rows());
    for (int i = 0; i < r.Rows(); ++i)
      out.push_back({{r.Text(i, 0), r.Text(i, 1), static_cast<int32_t>(std::stol(r.Text(i, 2))), r.Text(i, 3)},
                     std::stoll(r.Text(i, 4))});
    return out;
  }

  bool Upsert(std::span<const Player> players) override {
    auto c = Take();
    if (!Exec(*c, "BEGIN", "upsert")) return false;
    if (!Insert(*c, players)) {
      Fail(*c, "upsert");
      Exec(*c, "ROLLBACK", "upsert");
      return false;
    }
    return Exec(*c, "COMMIT", "upsert");
  }

  std::optional<size_t> SeedIfEmpty(std::span<const Player> players) override {
    auto c = Take();
    if (!Exec(*c, "BEGIN", "seed")) return std::nullopt;
    // Writers wait here, readers do not: a second instance counts after the first commits.
    bool ok = Exec(*c, "LOCK TABLE vt_players IN SHARE ROW EXCLUSIVE MODE", "seed");
    Result count(ok ? Run(*c, "SELECT count(*) FROM vt_players") : nullptr);
    bool empty = count.Ok() && count.Rows() == 1 && count.Text(0, 0) == "0";
    ok = count.Ok() && (!empty || Insert(*c, players));
    if (!ok) {
      Fail(*c, "seed");
      Exec(*c, "ROLLBACK", "seed");
      return std::nullopt;
    }
    if (!Exec(*c, "COMMIT", "seed")) return std::nullopt;
    return empty ? players.size() : 0;
  }

  SetResult SetPoints(std::string_view id, int32_t points) override {
    auto c = Take();
    std::string sid(id), spoints = std::to_string(points);
    const char* values[] = {spoints.c_str(), sid.c_str()};
    // One statement, so the revision moves only when a row did; the revision row is
    // locked (and so the writers ordered) before the player row takes its number.
    Result r(Run(*c,
                 "WITH bumped AS (UPDATE vt_meta SET value = value + 1 WHERE key = 'revision'"
                 " AND EXISTS (SELECT 1 FROM vt_players WHERE id = $2) RETURNING value)"
                 " UPDATE vt_players SET points = $1::integer, revision = (SELECT value FROM bumped)"
                 " WHERE id = $2 AND EXISTS (SELECT 1 FROM bumped) RETURNING id",
                 2, values));
    if (!r.Ok()) return Fail(*c, "set points"), SetResult::Failed;
    return r.Rows() > 0 ? SetResult::Done : SetResult::UnknownPlayer;
  }

 private:
  // Inside a transaction: a new revision, and `players` written at it. Many rows a
  // statement: one round trip per row made a million-player seed take over a minute. A
  // statement cannot touch one row twice, so a batch holding an id twice goes row by
  // row, the later row winning as it would one at a time.
  bool Insert(Conn& c, std::span<const Player> players) {
    Result bumped(Run(c, kBumpRevision));
    bool ok = bumped.Ok() && bumped.Rows() == 1;
    std::string revision = ok ? bumped.Text(0, 0) : "";
    for (size_t at = 0; ok && at < players.size();) {
      size_t n = std::min(kBatchRows, players.size() - at);
      std::span<const Player> batch = players.subspan(at, n);
      std::unordered_set<std::string_view> ids;
      for (const auto& p : batch) ids.insert(p.id);
      if (ids.size() == batch.size()) {
        ok = InsertRows(c, batch, revision);
      } else {
        for (size_t i = 0; ok && i < batch.size(); ++i) ok = InsertRows(c, batch.subspan(i, 1), revision);
      }
      at += n;
    }
    return ok;
  }

  static constexpr size_t kBatchRows = 1000;

  bool InsertRows(Conn& c, std::span<const Player> rows, const std::string& revision) {
    std::string sql = "INSERT INTO vt_players (id, name, points, skin, revision) VALUES ";
    std::vector<std::string> points;
    std::vector<const char*> values;
    points.reserve(rows.size());
    values.reserve(rows.size() * 4 + 1);
    values.push_back(revision.c_str());
    for (size_t i = 0; i < rows.size(); ++i) {
      const Player& p = rows[i];
      points.push_back(std::to_string(p.points));
      values.insert(values.end(), {p.id.c_str(), p.name.c_str(), points.back().c_str(), p.skin.c_str()});
      size_t b = 2 + i * 4;
      sql += fmt::format("{}(${}, ${}, ${}::integer, ${}, $1::bigint)", i ? ", " : "", b, b + 1, b + 2, b + 3);
    }
    sql += " ON CONFLICT (id) DO UPDATE SET name = excluded.name, points = excluded.points,"
           " skin = excluded.skin, revision = excluded.revision";
    Result r(Run(c, sql.c_str(), static_cast<int>(values.size()), values.data()));
    return r.Ok();
  }

  // A connection dropped by the server (restart, fail-over) or left without an answer is
  // re-opened on next use.
  Pool<Conn>::Lease Take() {
    auto c = pool_.Take();
    if (c->broken || PQstatus(c->pg) != CONNECTION_OK) {
      PQreset(c->pg);
      c->broken = false;
      c->broken = !(PQstatus(c->pg) == CONNECTION_OK && Session(*c));
    }
    return c;
  }
  // The server ends any statement running past the time-out; a new session forgets it.
  bool Session(Conn& c) {
    return Exec(c, fmt::format("SET statement_timeout = {}", timeoutMs_).c_str(), "set the statement time-out");
  }
  // Sends one query (several statements when there are no parameters) and waits for its
  // answer. A frozen server never fails a query, it only falls silent: after the time-out
  // without a byte the connection is given up and the call fails.
  PGresult* Run(Conn& c, const char* sql, int count = 0, const char* const* values = nullptr) {
    if (c.broken) return nullptr;
    int sent = count ? PQsendQueryParams(c.pg, sql, count, nullptr, values, nullptr, nullptr, 0) : PQsendQuery(c.pg, sql);
    if (!sent) return nullptr;
    using Clock = std::chrono::steady_clock;
    auto silentUntil = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    PGresult* kept = nullptr;
    while (true) {
      while (PQisBusy(c.pg)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(silentUntil - Clock::now()).count();
        pollfd p{PQsocket(c.pg), POLLIN, 0};
        int n = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && PQconsumeInput(c.pg)) {
          silentUntil = Clock::now() + std::chrono::milliseconds(timeoutMs_);
          continue;
        }
        if (n == 0) Logf("service: postgres gave no answer for {} ms, the connection is dropped", timeoutMs_);
        c.broken = true;
        PQclear(kept);
        return nullptr;
      }
      PGresult* r = PQgetResult(c.pg);
      if (!r) break;
      // Keep the first failure, else the last result.
      bool keptFailed = kept && PQresultStatus(kept) != PGRES_COMMAND_OK && PQresultStatus(kept) != PGRES_TUPLES_OK;
      if (keptFailed) {
        PQclear(r);
      } else {
        PQclear(kept);
        kept = r;
      }
    }
    return kept;
  }
  static std::string Oneline(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  bool Exec(Conn& c, const char* sql, const char* what) {
    Result r(Run(c, sql));
    if (r.Ok()) return true;
    Fail(c, what);
    return false;
  }
  void Fail(Conn& c, const char* what) { Logf("service: postgres {} failed: {}", what, Oneline(PQerrorMessage(c.pg))); }

  int timeoutMs_ = 10000;
  Pool<Conn> pool_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const StoreOptions& options) {
  auto store = std::make_unique<PostgresStore>();
  if (!store->Open(options)) return nullptr;
  return store;
}

bool IsPostgres(std::string_view db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://") ||
         db.find("dbname=") != std::string_view::npos || db.find("host=") != std::string_view::npos;
}

std::unique_ptr<Store> OpenStore(const StoreOptions& options) {
  return IsPostgres(options.database) ? OpenPostgresStore(options) : OpenSqliteStore(options);
}

}  // namespace vt::server
