#pragma once
// The in-memory view of the players that answers both game endpoints without touching
// the database. There is one view, changed in place: Refresh() reads only the players
// written since the revision it last saw and applies them, so a change at a million
// players costs a few milliseconds and no second copy of the board. Readers share a
// lock that the refresher takes alone only to apply a prepared batch.
//
// A player's position is a binary search in the sorted list of every player's points;
// the top list text is rebuilt only when a change reaches the top.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "server/store.h"

namespace vt::server {

// A reader-writer lock that lets a waiting writer in ahead of new readers: with workers
// reading back to back, a lock that prefers readers would keep the refresher out.
class RwLock {
 public:
  RwLock();
  ~RwLock();
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;
  void lock() { pthread_rwlock_wrlock(&lock_); }
  void unlock() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};

struct RankedPlayer {
  int64_t rank = 0;  // equal points share a place
  std::string name;
  int32_t points = 0;
  std::string skin;
};

class Board {
 public:
  // `topSize` is the number of rows of the game's ranking panel; changed rows are read
  // and applied `pageRows` at a time.
  Board(Store& store, std::vector<std::string> skins, size_t topSize, size_t pageRows = 50000);
  ~Board();

  // Applies what changed since the last revision seen. With `force`, or when the store's
  // revision went back or moved without marking any player, everything is read again
  // into a new view that replaces the current one when complete. False when the store
  // could not be read; what was applied so far stays.
  bool Refresh(bool force = false);

  // "name|skin": a random player other than `userId`, or a generated name with a random
  // catalogue skin when there is no such player.
  std::string NameAnswer(std::string_view userId);
  // The top list, "_", then "position/points" for a known player or "-/" otherwise.
  std::string RankingAnswer(std::string_view userId);
  // The first `limit` players (at most kTopKept), most points first.
  std::vector<RankedPlayer> Top(size_t limit);

  static constexpr size_t kTopKept = 100;
  const std::vector<std::string>& Skins() const { return skins_; }
  size_t TopSize() const { return topSize_; }
  int64_t Revision();
  size_t Players();

  struct State;

 private:
  bool ApplyChanges(State& state, int64_t since, int64_t upTo, bool published, size_t* applied);
  // True when the change can reach the top list.
  bool Apply(State& state, std::vector<Player> page, bool published);
  void RebuildTop(State& state, bool published);

  Store& store_;
  std::vector<std::string> skins_;
  size_t topSize_;
  size_t pageRows_;
  std::mutex refreshMutex_;  // one refresher at a time; only it changes the state
  RwLock lock_;              // readers share it; the refresher takes it to apply
  std::unique_ptr<State> state_;
};

std::mt19937_64& ThreadRng();

}  // namespace vt::server
