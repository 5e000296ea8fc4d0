#pragma once
// Where players live. Two backends behind one interface: SQLite (embedded, the default)
// and PostgreSQL (shared by several service instances). Every call is safe from any
// thread; each backend keeps a pool of connections. Failures are logged once per call
// with the backend and the operation, and come back as nullopt / false.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::server {

struct Player {
  std::string id;
  std::string name;
  int32_t points = 0;
  std::string skin;
  bool operator==(const Player&) const = default;
};

// A player as read back with the revision of its last write.
struct ChangedPlayer {
  Player player;
  int64_t revision = 0;
};

enum class SetResult { Done, UnknownPlayer, Failed };

class Store {
 public:
  virtual ~Store() = default;
  virtual const char* Backend() const = 0;
  // The database answers a trivial query.
  virtual bool Ping() = 0;
  // A number that changes with every write by anyone (another process, another
  // instance), so readers know when to reload.
  virtual std::optional<int64_t> Revision() = 0;
  // Every player, most points first, ties by id.
  virtual std::optional<std::vector<Player>> LoadRanked() = 0;
  virtual std::optional<int64_t> Count() = 0;
  // Players last written at a revision above `fromRevision` (or equal to it with an id
  // above `*fromId`, to resume after the last row of a page) and at most `upTo`, in
  // (revision, id) order, at most `limit` of them.
  virtual std::optional<std::vector<ChangedPlayer>> LoadChanged(int64_t upTo, int64_t fromRevision,
                                                                const std::optional<std::string>& fromId,
                                                                size_t limit) = 0;
  // Inserts or replaces by id, all or nothing, and marks the rows with the new revision.
  virtual bool Upsert(std::span<const Player> players) = 0;
  // Inserts `players` only if there are none yet, in one transaction, so instances
  // starting together on a fresh database seed it once. How many went in (0: there were
  // players already); nullopt when the store failed.
  virtual std::optional<size_t> SeedIfEmpty(std::span<const Player> players) = 0;
  virtual SetResult SetPoints(std::string_view id, int32_t points) = 0;
};

struct StoreOptions {
  // A file path for SQLite, or a PostgreSQL URI ("postgresql://...", "postgres://...")
  // or key=value connection string (one holding "dbname=" or "host=").
  std::string database;
  size_t connections = 4;
  int busyTimeoutMs = 5000;   // SQLite: how long a call waits for another writer's lock
  int queryTimeoutMs = 10000;  // PostgreSQL: statement and connect time-out, and how long
                               // a call waits on a server that has fallen silent
};

bool IsPostgres(std::string_view database);

// Opens the backend and creates the schema if missing; nullptr (with a log line) when
// the database cannot be opened.
std::unique_ptr<Store> OpenStore(const StoreOptions& options);
std::unique_ptr<Store> OpenSqliteStore(const StoreOptions& options);
std::unique_ptr<Store> OpenPostgresStore(const StoreOptions& options);

}  // namespace vt::server
