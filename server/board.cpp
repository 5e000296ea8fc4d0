#include "server/board.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>

#include "platform/engine/log.h"
#include "server/names.h"

namespace vt::server {
namespace {

std::atomic<uint64_t> gNextBoardId{1};

}  // namespace

std::mt19937_64& ThreadRng() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

Board::Board(Store& store, std::vector<std::string> skins, size_t topSize)
    : store_(store), skins_(std::move(skins)), topSize_(topSize), id_(gNextBoardId++) {
  assert(!skins_.empty() && "the skin catalogue always holds at least \"base\"");
  snap_ = Build(-1, {});
}

int64_t Board::Revision() {
  std::lock_guard lock(mutex_);
  return snap_->revision;
}

bool Board::Refresh(bool force) {
  auto revision = store_.Revision();
  if (!revision) return false;
  std::lock_guard lock(mutex_);
  if (!force && *revision == snap_->revision) return true;
  // Read the revision before the rows: a write landing in between only makes the next
  // refresh load again, never hides a change.
  auto players = store_.LoadRanked();
  if (!players) return false;
  snap_ = Build(*revision, std::move(*players));
  generation_.fetch_add(1, std::memory_order_release);
  return true;
}

std::shared_ptr<const Snapshot> Board::Build(int64_t revision, std::vector<Player> players) const {
  auto s = std::make_shared<Snapshot>();
  s->revision = revision;
  size_t repaired = 0;
  for (auto& p : players) {
    // Rows may have been written by hand; what goes out must still parse.
    auto name = CleanName(p.name);
    if (!name || *name != p.name || !IsAnswerToken(p.skin) || p.points < 0) ++repaired;
    p.points = std::max(p.points, 0);
    p.name = name ? *name : "Player";
    if (!IsAnswerToken(p.skin)) p.skin = "base";
  }
  if (repaired) Logf("service: {} stored players had names or skins unfit for an answer, sent repaired", repaired);
  s->players = std::move(players);
  s->index.reserve(s->players.size());
  for (size_t i = 0; i < s->players.size(); ++i) s->index.emplace(s->players[i].id, i);

  // Always at least two entries, so the body holds a '-' and the game takes it as a
  // ranking even with a single player; empty entries leave the game's placeholders.
  size_t entries = std::max<size_t>(topSize_, 2);
  for (size_t k = 0; k < entries; ++k) {
    if (k) s->topList += '-';
    if (k < s->players.size()) {
      const Player& p = s->players[k];
      s->topList += fmt::format("{}|{}|{}", p.name, p.points, p.skin);
    }
  }
  s->topList += '_';
  return s;
}

const Snapshot& Board::Current() {
  struct Local {
    uint64_t board = 0;
    uint64_t generation = 0;
    std::shared_ptr<const Snapshot> snap;
  };
  // Each worker keeps its own reference, so readers share no counter and take no lock
  // until a reload bumps the generation.
  thread_local Local local;
  uint64_t g = generation_.load(std::memory_order_acquire);
  if (local.board != id_ || local.generation != g || !local.snap) {
    std::lock_guard lock(mutex_);
    local.snap = snap_;
    local.generation = generation_.load(std::memory_order_acquire);
    local.board = id_;
  }
  return *local.snap;
}

std::string Board::NameAnswer(std::string_view userId) {
  const Snapshot& s = Current();
  auto& rng = ThreadRng();
  size_t n = s.players.size();
  auto self = userId.empty() ? s.index.end() : s.index.find(std::string(userId));
  size_t others = n - (self != s.index.end() ? 1 : 0);
  if (others == 0) {
    const auto& skin = skins_[std::uniform_int_distribution<size_t>(0, skins_.size() - 1)(rng)];
    return GenerateName(rng) + "|" + skin + "\n";
  }
  size_t pick = std::uniform_int_distribution<size_t>(0, others - 1)(rng);
  if (self != s.index.end() && pick >= self->second) ++pick;
  const Player& p = s.players[pick];
  std::string out;
  out.reserve(p.name.size() + p.skin.size() + 2);
  out += p.name;
  out += '|';
  out += p.skin;
  out += '\n';
  return out;
}

std::string Board::RankingAnswer(std::string_view userId) {
  const Snapshot& s = Current();
  std::string out;
  out.reserve(s.topList.size() + 24);
  out += s.topList;
  auto self = userId.empty() ? s.index.end() : s.index.find(std::string(userId));
  if (self == s.index.end()) {
    out += "-/\n";
    return out;
  }
  int32_t points = s.players[self->second].points;
  // Equal points share a place: the position is one more than the number of players
  // with more points.
  auto better = std::partition_point(s.players.begin(), s.players.end(),
                                     [&](const Player& p) { return p.points > points; });
  out += fmt::format("{}/{}\n", (better - s.players.begin()) + 1, points);
  return out;
}

}  // namespace vt::server
