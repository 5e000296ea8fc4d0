// The in-memory board's footprint while points change under many workers: however the
// workers are scheduled, no worker may keep an old view of the players alive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "server/admin.h"
#include "server/board.h"
#include "server/resident.h"

namespace vt::server {
namespace {
namespace fs = std::filesystem;

// Workers that each answer one request when told to, then sit idle, as the service's
// HTTP threads do when the balancer sends the next request elsewhere.
class Workers {
 public:
  Workers(Board& board, size_t n) {
    for (size_t i = 0; i < n; ++i)
      threads_.emplace_back([this, &board, i] {
        std::unique_lock lock(mutex_);
        for (;;) {
          wake_.wait(lock, [&] { return stop_ || turn_ == i; });
          if (stop_) return;
          lock.unlock();
          auto answer = board.RankingAnswer("p-1");
          lock.lock();
          answered_ += !answer.empty();
          turn_ = SIZE_MAX;
          done_.notify_all();
        }
      });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Serve(size_t worker) {
    std::unique_lock lock(mutex_);
    turn_ = worker;
    wake_.notify_all();
    done_.wait(lock, [&] { return turn_ == SIZE_MAX; });
  }
  size_t Answered() {
    std::lock_guard lock(mutex_);
    return answered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  size_t turn_ = SIZE_MAX, answered_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

TEST(BoardMemory, ChangesServedByIdleWorkersKeepAtMostTwoViews) {
  std::string tmpl = (fs::temp_directory_path() / "vt-board-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  {
    auto store = OpenStore({.database = (dir / "players.sqlite").string(), .connections = 2});
    ASSERT_NE(store, nullptr);
    const std::vector<std::string> skins = {"base", "red", "gold"};
    std::mt19937_64 rng(7);
    auto players = GeneratePlayers(60000, skins, rng);
    players[1].id = "p-1";
    ASSERT_TRUE(store->Upsert(players));
    players.clear();
    players.shrink_to_fit();

    Board board(*store, skins, 10);
    constexpr size_t kWorkers = 12;
    Workers workers(board, kWorkers);
    long before = ResidentKiB();
    ASSERT_TRUE(board.Refresh(true));
    for (size_t w = 0; w < kWorkers; ++w) workers.Serve(w);
    long loaded = ResidentKiB();
    long one = loaded - before;  // what one view of the players costs
    ASSERT_GT(one, 1000) << "the players should take a few MB";

    // Each change is served by one worker only; the others stay idle.
    for (size_t k = 0; k < 2 * kWorkers; ++k) {
      ASSERT_EQ(store->SetPoints("p-1", static_cast<int32_t>(100000 + k)), SetResult::Done);
      ASSERT_TRUE(board.Refresh());
      workers.Serve(k % kWorkers);
    }
    long after = ResidentKiB();
    EXPECT_EQ(workers.Answered(), 3 * kWorkers);
    std::printf("resident set: %ld KB before loading, %ld KB loaded, %ld KB after %zu changes\n", before, loaded,
                after, 2 * kWorkers);
    EXPECT_LT(after - loaded, one) << "old views of the players are kept alive: " << (after - loaded) / 1024
                                   << " MB more after the changes, one view costs " << one / 1024 << " MB";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::server
