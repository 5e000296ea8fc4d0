#pragma once
// The in-memory view of the players that answers both game endpoints without touching
// the database: the top list text is built once per change and every player's position
// is a binary search, so a read costs no sort and no query. Refresh() reloads it when
// the store's revision has moved (a write by an admin command, another process or
// another instance).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/store.h"

namespace vt::server {

struct Snapshot {
  int64_t revision = -1;
  std::vector<Player> players;  // most points first
  std::unordered_map<std::string, size_t> index;
  std::string topList;  // "entry-entry-...", then "_"
};

class Board {
 public:
  // `topSize` is the number of rows of the game's ranking panel.
  Board(Store& store, std::vector<std::string> skins, size_t topSize);

  // Reloads when the revision changed (or always, with `force`). False when the store
  // could not be read; the previous view then stays.
  bool Refresh(bool force = false);

  // "name|skin": a random player other than `userId`, or a generated name with a random
  // catalogue skin when there is no such player.
  std::string NameAnswer(std::string_view userId);
  // The top list, "_", then "position/points" for a known player or "-/" otherwise.
  std::string RankingAnswer(std::string_view userId);

  const std::vector<std::string>& Skins() const { return skins_; }
  size_t TopSize() const { return topSize_; }
  int64_t Revision();

 private:
  const Snapshot& Current();
  std::shared_ptr<const Snapshot> Build(int64_t revision, std::vector<Player> players) const;

  Store& store_;
  std::vector<std::string> skins_;
  size_t topSize_;
  uint64_t id_;
  std::mutex mutex_;  // guards snap_ and serialises reloads
  std::shared_ptr<const Snapshot> snap_;
  std::atomic<uint64_t> generation_{0};
};

std::mt19937_64& ThreadRng();

}  // namespace vt::server
