#pragma once
// The preference store: the game's whole persisted state, as named 32-bit integers and
// strings. Keys are case-sensitive; a key holds one integer or one string, and a write of
// the other type replaces it. An absent integer reads as 0, an absent string as "".
//
// The SQLite store commits every write before the call returns, so a crash of the game
// loses nothing already written. Writes inside a PrefScope commit together instead, so a
// purchase never debits without granting. Reads come from memory and are cheap.
//
// Outside trouble (a damaged file, a full disk, an unwritable folder) never reaches the
// caller: it gets one "prefs: ..." log line and the game goes on.
//
// Stores are used from the main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct PrefEntry {
  std::string key;
  bool isString = false;
  int32_t intValue = 0;
  std::string stringValue;
};

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  virtual bool HasKey(std::string_view key) = 0;
  // Absent -> 0. A key holding a string -> 0 and one log line.
  virtual int32_t GetInt(std::string_view key) = 0;
  // Replaces whatever type the key held.
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  // Absent -> "". A key holding an integer -> "" and one log line.
  virtual std::string GetString(std::string_view key) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // Every key, sorted by key (byte order), for the state dump.
  virtual std::vector<PrefEntry> All() = 0;

  // Full WAL checkpoint (which syncs) and a fresh backup of the good store, so a power
  // loss loses at most what came after. Called when a scene loads, when the window is
  // minimised and on quit. A no-op for the memory store. Not allowed inside a scope.
  virtual void Checkpoint() = 0;
  // The same checkpoint and backup on a worker thread, so the frame that asks does not
  // wait for the sync; writes go on meanwhile. A later Checkpoint waits for it first.
  virtual void CheckpointInBackground() { Checkpoint(); }

  // Writes between the outermost BeginScope and its EndScope commit as one transaction.
  // Inner scopes join the outer one. Prefer PrefScope over calling these directly.
  virtual void BeginScope() = 0;
  virtual void EndScope() = 0;
};

// RAII transaction scope.
class PrefScope {
 public:
  explicit PrefScope(PrefStore& store);
  ~PrefScope();
  PrefScope(const PrefScope&) = delete;
  PrefScope& operator=(const PrefScope&) = delete;

 private:
  PrefStore& store_;
};

// Keeps everything in memory: scenario runs, tests, and the fallback when no file works.
std::unique_ptr<PrefStore> MakeMemoryStore();

// Opens (or creates) the store at `path`; never returns null. A file that will not open,
// fails its integrity check, or is empty / lacks our tables while `<path>.bak` exists is
// renamed to `<path>.corrupt-YYYYMMDD-HHMMSS` (with its -wal and -shm) and the backup is
// restored, or a fresh store is started when there is none. When no file can be used at
// all (e.g. the folder is unwritable) the result is a memory store.
std::unique_ptr<PrefStore> OpenSqliteStore(const std::string& path);

// The process-wide store used by game code; a memory store until SetPrefs. It survives
// scene loads.
PrefStore& Prefs();
// Replaces the current store (the old one is destroyed, which checkpoints it).
void SetPrefs(std::unique_ptr<PrefStore> store);

}  // namespace vt
