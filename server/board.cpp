#include "server/board.h"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>
#include <shared_mutex>
#include <utility>

#include "platform/engine/log.h"
#include "protocol/answers.h"
#include "server/names.h"

namespace vt::server {
namespace {

// A short hash of an id, kept beside it: most comparisons with another id end on it
// without reading the id itself, which at a million players is a cache miss away.
uint32_t Tag(std::string_view id) { return static_cast<uint32_t>(std::hash<std::string_view>{}(id) >> 32); }

struct Entry {
  Entry(std::string i, std::string n, std::string s, int32_t p)
      : id(std::move(i)), name(std::move(n)), skin(std::move(s)), points(p), tag(Tag(id)) {}
  bool Is(std::string_view other, uint32_t otherTag) const { return tag == otherTag && id == other; }
  std::string id, name, skin;
  int32_t points = 0;
  uint32_t tag = 0;  // Tag(id)
};

// The players in arrival order, in blocks that never move. Finding an entry reads one
// pointer from a list of blocks short enough to stay in cache; a deque's map of a
// million players does not, and its miss came before every entry's own.
class Entries {
 public:
  static constexpr size_t kBlock = 1024;
  Entries() = default;
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;
  ~Entries() {
    for (size_t i = 0; i < size_; ++i) (*this)[i].~Entry();
    for (Entry* b : blocks_) ::operator delete(b);
  }
  size_t size() const { return size_; }
  Entry& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const Entry& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  template <class... Args>
  void emplace_back(Args&&... args) {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(static_cast<Entry*>(::operator new(sizeof(Entry) * kBlock)));
    new (&blocks_[size_ / kBlock][size_ % kBlock]) Entry(std::forward<Args>(args)...);
    ++size_;
  }

 private:
  std::vector<Entry*> blocks_;
  size_t size_ = 0;
};

// Most points first, then by id: the order of the top list.
bool Before(const Entry& a, const Entry& b) { return a.points != b.points ? a.points > b.points : a.id < b.id; }

// Player slots by id, open addressing over the entries' own ids, so no id is stored twice.
class SlotIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  uint32_t Find(const Entries& entries, std::string_view id) const {
    if (table_.empty()) return kNone;
    uint32_t tag = Tag(id);
    for (size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
      uint32_t s = table_[i];
      if (s == kNone) return kNone;
      if (entries[s].Is(id, tag)) return s;
    }
  }
  // True when `more` insertions need a bigger table.
  bool NeedsRoom(size_t more) const { return (used_ + more) * 10 >= table_.size() * 7; }
  // A table sized for the entries plus `more`, filled with the entries.
  static SlotIndex Sized(const Entries& entries, size_t more) {
    SlotIndex out;
    size_t cap = 16;
    while ((entries.size() + more) * 10 >= cap * 7) cap *= 2;
    out.table_.assign(cap, kNone);
    out.mask_ = cap - 1;
    for (size_t s = 0; s < entries.size(); ++s) out.Insert(entries, static_cast<uint32_t>(s));
    return out;
  }
  void Insert(const Entries& entries, uint32_t slot) {
    size_t i = Hash(entries[slot].id) & mask_;
    while (table_[i] != kNone) i = (i + 1) & mask_;
    table_[i] = slot;
    ++used_;
  }

 private:
  static size_t Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
  std::vector<uint32_t> table_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// A worker's draw for its next name answer, made ahead so that the player's entry, at a
// million players a miss in every cache, is fetched while the worker does other things.
struct NextPick {
  size_t players = 0;  // the draw is uniform only over a board of this many
  size_t index = 0;
};

}  // namespace

std::mt19937_64& ThreadRng() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

RwLock::RwLock() {
  pthread_rwlockattr_t attr;
  pthread_rwlockattr_init(&attr);
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&lock_, &attr);
  pthread_rwlockattr_destroy(&attr);
}

RwLock::~RwLock() { pthread_rwlock_destroy(&lock_); }

struct Board::State {
  int64_t revision = -1;
  Entries entries;
  SlotIndex index;
  std::vector<int32_t> sorted;  // every player's points, most first
  std::vector<RankedPlayer> top;  // the first max(topSize, kTopKept) players
  std::vector<uint32_t> topSlots;  // and where they are in `entries`
  std::string topList;  // "entry-entry-...", then "_"
};

Board::Board(Store& store, std::vector<std::string> skins, size_t topSize, size_t pageRows)
    : store_(store),
      skins_(std::move(skins)),
      topSize_(topSize),
      pageRows_(std::max<size_t>(1, pageRows)),
      state_(std::make_unique<State>()) {
  assert(!skins_.empty() && "the skin catalogue always holds at least \"base\"");
  RebuildTop(*state_, false);
}

Board::~Board() = default;

int64_t Board::Revision() {
  std::shared_lock lock(lock_);
  return state_->revision;
}

size_t Board::Players() {
  std::shared_lock lock(lock_);
  return state_->entries.size();
}

bool Board::Refresh(bool force) {
  std::lock_guard refreshing(refreshMutex_);
  // Read the revision before the rows: a write landing in between is applied now or on
  // the next refresh, never lost.
  auto revision = store_.Revision();
  if (!revision) return false;
  State& current = *state_;
  bool whole = force || *revision < current.revision;
  if (!whole) {
    if (*revision == current.revision) return true;
    size_t applied = 0;
    if (!ApplyChanges(current, current.revision, *revision, true, &applied)) return false;
    if (applied > 0) return true;
    // The revision moved but no row says so: written by something that does not mark
    // its rows. Only a full read can catch that up.
    Logf("service: revision moved from {} to {} with no player marked; reading all players again", current.revision,
         *revision);
  }
  // A whole new view beside the current one, which serves until it is complete: the only
  // moment two views exist.
  auto fresh = std::make_unique<State>();
  size_t applied = 0;
  // Every row, whatever revision it carries: after a restore or a hand edit the rows and
  // the revision need not agree.
  if (!ApplyChanges(*fresh, INT64_MIN, INT64_MAX, false, &applied)) return false;
  fresh->revision = *revision;
  {
    std::lock_guard lock(lock_);
    state_.swap(fresh);
  }
  fresh.reset();
  malloc_trim(0);
  return true;
}

bool Board::ApplyChanges(State& state, int64_t since, int64_t upTo, bool published, size_t* applied) {
  int64_t fromRevision = since;
  std::optional<std::string> fromId;
  bool reachesTop = false;
  // A big import is applied in pages, so neither the rows in flight nor the time readers
  // wait grow with its size.
  for (;;) {
    auto rows = store_.LoadChanged(upTo, fromRevision, fromId, pageRows_);
    if (!rows) return false;
    if (rows->empty()) break;
    fromRevision = rows->back().revision;
    fromId = rows->back().player.id;
    bool last = rows->size() < pageRows_;
    std::vector<Player> page;
    page.reserve(rows->size());
    for (auto& r : *rows) page.push_back(std::move(r.player));
    rows.reset();
    *applied += page.size();
    reachesTop = Apply(state, std::move(page), published) || reachesTop;
    if (last) break;
  }
  if (!published) std::sort(state.sorted.begin(), state.sorted.end(), std::greater<>());
  if (reachesTop) RebuildTop(state, published);
  std::unique_lock lock(lock_, std::defer_lock);
  if (published) lock.lock();
  state.revision = upTo;
  return true;
}

bool Board::Apply(State& state, std::vector<Player> page, bool published) {
  size_t repaired = 0;
  for (auto& p : page) {
    // Rows may have been written by hand; what goes out must still parse.
    auto name = CleanName(p.name);
    if (!name || *name != p.name || !IsAnswerToken(p.skin) || p.points < 0) ++repaired;
    p.points = std::max(p.points, 0);
    p.name = name ? *name : "Player";
    if (!IsAnswerToken(p.skin)) p.skin = "base";
  }
  if (repaired)
    Logf("service: {} stored players had names or skins unfit for an answer, sent repaired", repaired);

  // Everything that needs no lock is prepared first: only this thread changes the state,
  // so reading it here is safe while workers read too.
  std::vector<uint32_t> slots(page.size());
  std::vector<int32_t> removed, added;
  size_t inserts = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    slots[i] = state.index.Find(state.entries, page[i].id);
    if (slots[i] == SlotIndex::kNone) ++inserts;
    else removed.push_back(state.entries[slots[i]].points);
    added.push_back(page[i].points);
  }
  std::vector<int32_t> sorted;
  if (published) {
    // The new points list is built beside the old one, copied in runs between the old
    // points of the changed players (left out) and their new points (put in).
    std::sort(removed.begin(), removed.end(), std::greater<>());
    std::sort(added.begin(), added.end(), std::greater<>());
    sorted.reserve(state.sorted.size() + inserts);
    auto it = state.sorted.cbegin(), end = state.sorted.cend();
    auto r = removed.cbegin();
    auto a = added.cbegin();
    while (r != removed.cend() || a != added.cend()) {
      bool put = a != added.cend() && (r == removed.cend() || *a >= *r);
      int32_t v = put ? *a : *r;
      auto at = std::lower_bound(it, end, v, std::greater<>());  // first point not above v
      sorted.insert(sorted.end(), it, at);
      it = at;
      if (put) {
        sorted.push_back(*a++);
      } else {
        if (it != end && *it == v) ++it;
        ++r;
      }
    }
    sorted.insert(sorted.end(), it, end);
  }
  // The top list is only rebuilt when a change can reach it: a changed player in it, or
  // one now ahead of its last row.
  bool reachesTop = !published || state.topSlots.size() < std::max(topSize_, kTopKept);
  for (size_t i = 0; i < page.size() && !reachesTop; ++i) {
    reachesTop = std::find(state.topSlots.begin(), state.topSlots.end(), slots[i]) != state.topSlots.end() ||
                 Before(Entry(page[i].id, {}, {}, page[i].points), state.entries[state.topSlots.back()]);
  }
  std::optional<SlotIndex> grown;
  if (state.index.NeedsRoom(inserts)) grown = SlotIndex::Sized(state.entries, inserts);

  std::unique_lock lock(lock_, std::defer_lock);
  if (published) lock.lock();
  if (grown) state.index = std::move(*grown);
  for (size_t i = 0; i < page.size(); ++i) {
    Player& p = page[i];
    if (slots[i] != SlotIndex::kNone) {
      Entry& e = state.entries[slots[i]];
      e.name = std::move(p.name);
      e.skin = std::move(p.skin);
      e.points = p.points;
      continue;
    }
    state.entries.emplace_back(std::move(p.id), std::move(p.name), std::move(p.skin), p.points);
    state.index.Insert(state.entries, static_cast<uint32_t>(state.entries.size() - 1));
  }
  if (published) state.sorted.swap(sorted);
  else state.sorted.insert(state.sorted.end(), added.begin(), added.end());  // sorted once at the end
  if (published) lock.unlock();
  // `sorted` now holds the old list and goes here, outside the lock.
  return reachesTop;
}

void Board::RebuildTop(State& state, bool published) {
  size_t keep = std::max(topSize_, kTopKept);
  // The first `keep` entries by a bounded heap: one pass, no copy of the board.
  const auto& entries = state.entries;
  std::vector<uint32_t> heap;
  heap.reserve(keep + 1);
  auto worse = [&](uint32_t a, uint32_t b) { return Before(entries[a], entries[b]); };  // top: worst kept
  for (uint32_t slot = 0; slot < entries.size(); ++slot) {
    if (heap.size() == keep && !Before(entries[slot], entries[heap.front()])) continue;
    heap.push_back(slot);
    std::push_heap(heap.begin(), heap.end(), worse);
    if (heap.size() > keep) {
      std::pop_heap(heap.begin(), heap.end(), worse);
      heap.pop_back();
    }
  }
  std::sort_heap(heap.begin(), heap.end(), worse);

  std::vector<RankedPlayer> top;
  top.reserve(heap.size());
  for (size_t i = 0; i < heap.size(); ++i) {
    const Entry& e = entries[heap[i]];
    int64_t rank = i > 0 && top.back().points == e.points ? top.back().rank : static_cast<int64_t>(i) + 1;
    top.push_back({rank, e.name, e.points, e.skin});
  }
  // Empty entries leave the game's placeholders.
  std::vector<RankingEntry> written;
  written.reserve(top.size());
  for (const auto& t : top) written.push_back({t.name, t.points, t.skin});
  std::string list = WriteRankingList(written, topSize_);

  std::unique_lock lock(lock_, std::defer_lock);
  if (published) lock.lock();
  state.top.swap(top);
  state.topSlots.swap(heap);
  state.topList.swap(list);
}

std::string Board::NameAnswer(std::string_view userId) {
  auto& rng = ThreadRng();
  uint32_t tag = Tag(userId);
  std::shared_lock lock(lock_);
  const State& s = *state_;
  size_t n = s.entries.size();
  bool alone = n == 0 || (n == 1 && !userId.empty() && s.entries[0].Is(userId, tag));
  if (alone) {
    lock.unlock();
    const auto& skin = skins_[std::uniform_int_distribution<size_t>(0, skins_.size() - 1)(rng)];
    return WriteNameAnswer(GenerateName(rng), skin);
  }
  // Any player but the asker, each as likely: drawing again when the asker comes up
  // spares looking the asker up first, and with two players or more it rarely repeats.
  // The first draw was made at this thread's last answer, on any board of as many
  // players, so its entry is already on its way from memory.
  thread_local NextPick next;
  std::uniform_int_distribution<size_t> any(0, n - 1);
  const Entry* p = &s.entries[next.players == n ? next.index : any(rng)];
  while (!userId.empty() && p->Is(userId, tag)) p = &s.entries[any(rng)];
  std::string answer = WriteNameAnswer(p->name, p->skin);
  next = {n, any(rng)};
  const char* at = reinterpret_cast<const char*>(&s.entries[next.index]);
  for (size_t offset = 0; offset < sizeof(Entry); offset += 32) __builtin_prefetch(at + offset);
  return answer;
}

std::string Board::RankingAnswer(std::string_view userId) {
  std::shared_lock lock(lock_);
  const State& s = *state_;
  std::string out;
  out.reserve(s.topList.size() + 24);
  out += s.topList;
  uint32_t self = userId.empty() ? SlotIndex::kNone : s.index.Find(s.entries, userId);
  if (self == SlotIndex::kNone) {
    AppendUnknownPosition(out);
    return out;
  }
  int32_t points = s.entries[self].points;
  // Equal points share a place: the position is one more than the number of players
  // with more points.
  auto better = std::lower_bound(s.sorted.begin(), s.sorted.end(), points, std::greater<>());
  AppendRankingPosition(out, (better - s.sorted.begin()) + 1, points);
  return out;
}

std::vector<RankedPlayer> Board::Top(size_t limit) {
  std::shared_lock lock(lock_);
  const auto& top = state_->top;
  return {top.begin(), top.begin() + static_cast<std::ptrdiff_t>(std::min(limit, top.size()))};
}

}  // namespace vt::server
