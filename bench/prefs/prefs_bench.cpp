// Cost of the preference store on a real file. A write commits at once, so its latency is
// what a tap that buys something pays; the goal is a median of at most 50 us. The folder
// is $VT_BENCH_DIR or the system temp folder (tmpfs makes the checkpoint look cheap).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/prefs/prefs.h"

namespace {
namespace fs = std::filesystem;

// The game's integer keys, so the store is the size it really is.
const char* const kKeys[] = {"gamesPlayed", "playerLevel", "playerCurrentExp", "habilityDamage", "habilityCritic",
                             "habilityLife", "habilityMoney", "habilitySpin", "habilityShield", "money",
                             "habilityVideoFree", "ranking", "randomName", "lastMap", "freeSkin", "optionSound",
                             "optionVibration", "optionLuck", "videoFreeSkin", "videoBonus", "videoPowers", "rate",
                             "lastGameResult", "base"};
constexpr size_t kKeyCount = std::size(kKeys);

class BenchStore {
 public:
  BenchStore() {
    const char* base = getenv("VT_BENCH_DIR");
    std::string tmpl = ((base ? fs::path(base) : fs::temp_directory_path()) / "vt-prefs-bench-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    vt::log::SetTerminal(false);
    store = vt::OpenSqliteStore((dir_ / "prefs.db").string());
    for (size_t i = 0; i < kKeyCount; ++i) store->SetInt(kKeys[i], static_cast<int32_t>(i));
    store->SetString("currentSkin", "base");
    store->Checkpoint();
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::unique_ptr<vt::PrefStore> store;

 private:
  fs::path dir_;
};

void ReportLatencies(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

void BM_SetInt(benchmark::State& state) {
  BenchStore b;
  std::vector<double> us;
  us.reserve(1 << 20);
  int32_t value = 0;
  size_t writes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    b.store->SetInt(kKeys[writes % kKeyCount], ++value);
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    // The game checkpoints at every scene load; without it the log file would grow
    // without bound here, which no match does.
    if (++writes % 2000 == 0) {
      state.PauseTiming();
      b.store->Checkpoint();
      state.ResumeTiming();
    }
  }
  ReportLatencies(state, us);
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  BenchStore b;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.store->GetInt(kKeys[i++ % kKeyCount]));
}
BENCHMARK(BM_GetInt);

// A match's worth of writes, then the checkpoint a scene load runs (sync and backup):
// on the calling thread (background 0), or as the game asks for it (background 1), when
// the frame waits only for the request and the writes the new scene makes meanwhile.
void BM_CheckpointAfterAMatch(benchmark::State& state) {
  const bool background = state.range(0) != 0;
  BenchStore b;
  std::vector<double> us;
  int32_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < 20; ++i) b.store->SetInt(kKeys[i % kKeyCount], ++value);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (background) {
      b.store->CheckpointInBackground();
      for (size_t i = 0; i < 5; ++i) b.store->SetInt(kKeys[i % kKeyCount], ++value);
    } else {
      b.store->Checkpoint();
    }
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (background) {
      state.PauseTiming();
      b.store->Checkpoint();  // waits for the worker
      state.ResumeTiming();
    }
  }
  ReportLatencies(state, us);
}
BENCHMARK(BM_CheckpointAfterAMatch)->ArgName("background")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
