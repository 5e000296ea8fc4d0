// Matches recorded while the simulator plays them, played back headless: each reaches the
// recorded final state, and a replay whose input moved by one frame parts on that frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "app/game_app.h"
#include "app/replay/match_recorder.h"
#include "app/replay/replay_player.h"
#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/GameManager.h"
#include "core/ProfileKeys.h"
#include "duel/LifeBar.h"
#include "duel/TankEnemy.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct UnloadSceneAtEnd : ::testing::Environment {
  void TearDown() override { Engine::Get().UnloadScene(); }
};
::testing::Environment* const kUnloadSceneAtEnd = ::testing::AddGlobalTestEnvironment(new UnloadSceneAtEnd);

// The opponent's life lost to each hit, read after every frame of the recording.
std::vector<int> gEnemyHits;
int gEnemyLife = -1;

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallEngineHooks();
    RegisterScenes();
    Engine::Get().onFrameEnd.push_back([] {
      GameManager* gm = GameManager::instance.get();
      const LifeBar* bar = gm && gm->tankEnemy ? gm->tankEnemy->lifeBar.get() : nullptr;
      const int life = bar ? bar->GetCurrentLife() : -1;
      if (gEnemyLife > life && life >= 0) gEnemyHits.push_back(gEnemyLife - life);
      gEnemyLife = life;
    });
  }

  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vt-replay-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One match of the simulator, recorded; its summary line. `inRules` says the profile
  // keeps the levels within their range, which the simulator checks after the match.
  std::string Record(const SimulateOptions& o, const std::string& file, const std::string& keepDir = "",
                     bool inRules = true) {
    replay::InstallRecorder({.file = file, .keepDir = keepDir, .seed = o.seed, .services = "headless"});
    gEnemyHits.clear();
    gEnemyLife = -1;
    std::ostringstream out;
    const int code = RunSimulate(o, out);
    if (inRules) {
      EXPECT_EQ(code, 0) << out.str();
    }
    replay::InstallRecorder({});
    return out.str();
  }

  static int Play(const std::string& file, std::string& verdict) {
    std::ostringstream out;
    const int code = replay::PlayHeadless(file, out);
    verdict = out.str();
    return code;
  }

  fs::path dir_;
};

// The numbers of the simulator's line for match 1.
struct Summary {
  std::string winner;
  double seconds = 0;
  int taken = 0, criticals = 0, absorbed = 0;
};

Summary Read(const std::string& out) {
  static const std::regex line(
      R"(match +1: winner (\w+) +([0-9.]+) s .*taken +(\d+) .*criticals +(\d+)/\d+ +shield absorbed +(\d+))");
  std::smatch m;
  Summary s;
  if (!std::regex_search(out, m, line)) return s;
  s.winner = m[1];
  s.seconds = std::stod(m[2]);
  s.taken = std::stoi(m[3]);
  s.criticals = std::stoi(m[4]);
  s.absorbed = std::stoi(m[5]);
  return s;
}

struct RecordedMatch {
  const char* name;
  SimulateOptions sim;
  // A profile to start from instead of the simulator's; its levels may be out of range
  // (the game trusts stored levels).
  std::function<void(PrefStore&)> profile;
  // The match is the kind its row names; else says why not.
  std::function<std::string(const Summary&)> kind;
};

SimulateOptions Tapping(uint64_t seed, double every, int level = 0, int lifeLevel = -1) {
  SimulateOptions o;
  o.seed = seed;
  o.tapEverySeconds = every;
  o.abilityLevel = level;
  o.lifeLevel = lifeLevel;
  return o;
}

std::string Finished(const Summary& s) { return s.winner == "player" || s.winner == "enemy" ? "" : "unfinished"; }

TEST_F(ReplayTest, RecordedMatchesReplayToTheirFinalState) {
  const RecordedMatch cases[] = {
      {"taps every 0.1 s", Tapping(1, 0.1), {}, Finished},
      {"taps every 0.3 s", Tapping(2, 0.3), {}, Finished},
      {"taps every second", Tapping(3, 1.0), {}, Finished},
      {"a shield absorbs hits and breaks", Tapping(1, 0.25, 25), {},
       [](const Summary& s) { return s.absorbed > 0 && s.taken > 0 ? "" : "no shield broke"; }},
      // A player who cannot hurt and a life the opponent cannot take in a minute; the
      // levels add up to nothing, so the opponent drawn from them is weak too.
      {"the clock runs out", Tapping(4, 1.0), [](PrefStore& p) {
         p.SetInt(ProfileKeys::PP_GAMES_PLAYED, 0);
         p.SetInt(ProfileKeys::PP_FREE_SKIN, 2);
         p.SetInt(ProfileKeys::PP_PLAYERLEVEL, 1);
         p.SetInt(ProfileKeys::PP_HABILITY_LIFE, 1000);
         p.SetInt(ProfileKeys::PP_HABILITY_DAMAGE, -5);
         p.SetInt(ProfileKeys::PP_HABILITY_CRITIC, -995);
       },
       [](const Summary& s) { return s.seconds >= 59.9 ? "" : "ended before the clock"; }},
      {"a critical kills", Tapping(2, 0.25, 25), {},
       [](const Summary& s) {
         // The last hit took more than a plain hit can (the bar stops at 0, so it shows
         // what was left): only a critical, which deals double, does that.
         if (s.winner != "player" || gEnemyHits.size() < 2) return std::string("no kill by the player");
         const int plain = *std::min_element(gEnemyHits.begin(), gEnemyHits.end() - 1);
         return gEnemyHits.back() > plain ? std::string() : "the last hit was no more than a plain one";
       }},
  };
  for (const RecordedMatch& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir_ / "match.jsonl").string();
    SimulateOptions sim = c.sim;
    if (c.profile) {
      SetPrefs(MakeMemoryStore());
      c.profile(Prefs());
      sim.keepStore = true;
    }
    const std::string out = Record(sim, file, "", !c.profile);
    ASSERT_EQ(c.kind(Read(out)), "") << out;
    std::string verdict;
    EXPECT_EQ(Play(file, verdict), 0) << verdict;
    EXPECT_NE(verdict.find("reached the recorded final state"), std::string::npos) << verdict;
  }
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (auto& l : lines) out << l << "\n";
}

TEST_F(ReplayTest, AReplayWithOneInputMovedByAFramePartsOnThatFrame) {
  const std::string file = (dir_ / "match.jsonl").string();
  Record(Tapping(3, 0), file);  // the aiming bot: every tap fires
  const std::vector<std::string> lines = Lines(file);
  std::vector<size_t> taps;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("\"down\"") != std::string::npos) taps.push_back(i);
  ASSERT_GE(taps.size(), 2u);
  const size_t at = taps[taps.size() / 2];
  Json tap = Json::parse(lines[at]);
  const int64_t frame = tap["f"].get<int64_t>();
  for (int shift : {1, -1}) {
    SCOPED_TRACE(shift);
    std::vector<std::string> edited = lines;
    tap["f"] = frame + shift;
    edited[at] = tap.dump();
    const std::string moved = (dir_ / "moved.jsonl").string();
    WriteLines(moved, edited);
    std::string verdict;
    EXPECT_EQ(Play(moved, verdict), 1) << verdict;
    // Later, the tap is missing on its frame; earlier, it lands before its time.
    EXPECT_NE(verdict.find("parted at frame " + std::to_string(std::min(frame, frame + shift)) + ":"),
              std::string::npos)
        << verdict;
  }
}

TEST_F(ReplayTest, AReplayOfAnotherVersionIsRefused) {
  const std::string file = (dir_ / "match.jsonl").string();
  Record(Tapping(3, 1.0), file);
  std::vector<std::string> lines = Lines(file);
  Json header = Json::parse(lines[0]);
  header["version"] = "0.0.1-elsewhere";
  lines[0] = header.dump();
  WriteLines(file, lines);
  std::string verdict;
  EXPECT_EQ(Play(file, verdict), 2);
  EXPECT_NE(verdict.find("recorded by vortank 0.0.1-elsewhere"), std::string::npos) << verdict;
}

TEST_F(ReplayTest, TheStateFolderKeepsTheNewestReplays) {
  const fs::path keep = dir_ / "replays";
  fs::create_directories(keep);
  // Older matches, by their times.
  for (int i = 0; i < replay::kKeptReplays + 1; ++i) {
    const fs::path old = keep / ("replay-20260101-00000" + std::to_string(i) + "-1-1.jsonl");
    std::ofstream(old) << "{}\n";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
  }
  Record(Tapping(3, 1.0), "", keep.string());
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(keep)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), static_cast<size_t>(replay::kKeptReplays)) << ::testing::PrintToString(names);
  EXPECT_EQ(names.front(), "replay-20260101-000002-1-1.jsonl");  // the two oldest went
  // The new one is a whole replay.
  std::string verdict;
  EXPECT_EQ(Play((keep / names.back()).string(), verdict), 0) << verdict;
}

}  // namespace
}  // namespace vt
