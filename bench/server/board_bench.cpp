// The service's in-memory board at N players on SQLite, in one process per size:
//   bench_board N [DB]
// start (first read of every player), resident set, answers per second from the board,
// the time a change takes to be applied (one set-points, then an import changing 1% of
// the players), the peak resident set while changes apply, and beside them, in the same
// run, the same figures for reading every player again into a new view (what a refresh
// cost before changes were applied in place). DB is kept between runs to skip seeding.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "server/admin.h"
#include "server/board.h"
#include "server/resident.h"

namespace {
using namespace vt::server;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Highest resident set seen while it runs.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] {
      while (!stop_) {
        peak_ = std::max(peak_.load(), ResidentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }) {}
  ~PeakSampler() { Stop(); }
  long Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return std::max(peak_.load(), ResidentKiB());
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> peak_{0};
  std::thread thread_;
};

// Answers per second from `threads` workers asking alternately for a name and a ranking.
double AnswersPerSecond(Board& board, const std::vector<std::string>& ids, unsigned threads, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> total{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      uint64_t n = 0, sink = 0;
      for (size_t i = t; !stop.load(std::memory_order_relaxed); ++i, ++n) {
        const std::string& id = ids[i % ids.size()];
        sink += (n & 1) ? board.RankingAnswer(id).size() : board.NameAnswer(id).size();
      }
      total += n + (sink == 0);
    });
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : pool) t.join();
  return static_cast<double>(total.load()) / Seconds(start);
}

std::string Id(size_t i) {
  std::string id = "p";
  id += std::to_string(i);
  return id;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_board PLAYERS [DB]\n");
    return 2;
  }
  vt::log::SetTerminal(false);
  size_t n = std::stoull(argv[1]);
  std::string db = argc > 2 ? argv[2] : "/tmp/vt-board-bench-" + std::to_string(n) + ".sqlite";
  const std::vector<std::string> skins = {"base", "red", "gold", "blue", "green"};
  auto store = OpenStore({.database = db, .connections = 2});
  if (!store) return 1;
  std::mt19937_64 rng(42);
  if (store->Count().value_or(0) != static_cast<int64_t>(n)) {
    auto t = Clock::now();
    for (size_t done = 0; done < n;) {
      size_t k = std::min<size_t>(200000, n - done);
      auto batch = GeneratePlayers(k, skins, rng);
      for (size_t i = 0; i < k; ++i) batch[i].id = Id(done + i);
      if (!store->Upsert(batch)) return 1;
      done += k;
    }
    std::fprintf(stderr, "seeded %zu players in %.1f s\n", n, Seconds(t));
  }
  std::vector<std::string> ids;
  for (size_t i = 0; i < 4096; ++i) ids.push_back(Id(rng() % n));
  unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);

  malloc_trim(0);
  long before = ResidentKiB();
  Board board(*store, skins, 10);
  auto t = Clock::now();
  if (!board.Refresh(true)) return 1;
  double start = Seconds(t);
  malloc_trim(0);
  long steady = ResidentKiB();
  double answers = AnswersPerSecond(board, ids, threads, 2.0);

  // Five rounds of three set-points of each kind, then reading everything again.
  // A player moving within the field, and one moving into the top list.
  std::vector<double> one, top, whole;
  long peakOne = 0, peakWhole = 0;
  for (int round = 0; round < 5; ++round) {
    for (int k = 0; k < 6; ++k) {
      bool toTop = k >= 3;
      PeakSampler peak;
      if (store->SetPoints(ids[round * 6 + k], toTop ? 5000000 + round * 6 + k : 300 + k) != SetResult::Done) return 1;
      t = Clock::now();
      if (!board.Refresh()) return 1;
      (toTop ? top : one).push_back(Seconds(t));
      peakOne = std::max(peakOne, peak.Stop());
    }
    {
      PeakSampler peak;
      t = Clock::now();
      if (!board.Refresh(true)) return 1;
      whole.push_back(Seconds(t));
      peakWhole = std::max(peakWhole, peak.Stop());
      malloc_trim(0);
    }
  }
  // An import changing 1% of the players while workers answer.
  std::vector<Player> changed;
  for (size_t i = 0; i < std::max<size_t>(1, n / 100); ++i)
    changed.push_back({Id(rng() % n), "Moved", static_cast<int32_t>(rng() % 100000), "gold"});
  std::sort(changed.begin(), changed.end(), [](const Player& a, const Player& b) { return a.id < b.id; });
  changed.erase(std::unique(changed.begin(), changed.end(), [](const Player& a, const Player& b) { return a.id == b.id; }),
                changed.end());
  if (!store->Upsert(changed)) return 1;
  double import = 0, answersImport = 0;
  long peakImport = 0;
  {
    PeakSampler peak;
    std::thread readers([&] { answersImport = AnswersPerSecond(board, ids, threads, 1.0); });
    t = Clock::now();
    if (!board.Refresh()) return 1;
    import = Seconds(t);
    readers.join();
    peakImport = peak.Stop();
  }
  std::printf(
      "%9zu players: start %.2f s, resident %ld MB (%ld MB before loading), %.0f answers/s on %u threads | "
      "set-points applied in %.1f ms (%.1f ms into the top), peak %.2fx steady | import of %zu applied in %.0f ms, peak %.2fx steady, "
      "%.0f answers/s meanwhile | read-all-again %.0f ms, peak %.2fx steady\n",
      n, start, steady / 1024, before / 1024, answers, threads, Median(one) * 1000, Median(top) * 1000,
      static_cast<double>(peakOne) / steady, changed.size(), import * 1000, static_cast<double>(peakImport) / steady,
      answersImport, Median(whole) * 1000, static_cast<double>(peakWhole) / steady);
  return 0;
}
