// SIGKILL at random moments while a child writes the profile through the game's store.
// After every kill the file must hold every write the child reported done (it reports
// after the call returned), at most the one operation in flight on top, coins that
// balance against what they bought, and pass quick_check.
//
// The soak mode kills the game itself, playing matches headless on its SQLite store, and
// checks that every match the store counts is paid.
//
// VT_KILLS (default 300), VT_SOAK_KILLS (default 30) and VT_KILL_SEED (default 7) set the
// runs; bench/reliability/ runs the long ones.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "platform/engine/settings.h"
#include "tests/common/prefs_test_util.h"
#include "tests/reliability/profile_ops.h"

namespace vt::reliability {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::mt19937 OpsRng(int seed, int kill) { return std::mt19937(static_cast<uint32_t>(seed * 1000003 + kill)); }

// The child: opens the store and runs operations until killed, reporting each one's count.
[[noreturn]] void RunWriter(const std::string& path, int seed, int kill, int reportFd) {
  auto store = OpenSqliteStore(path);
  auto rng = OpsRng(seed, kill);
  for (int32_t n = 1; n < 1'000'000; ++n) {
    Step(*store, rng);
    if (write(reportFd, &n, sizeof n) != sizeof n) _exit(3);
  }
  _exit(2);  // never reached in practice: the parent kills long before
}

// Reads the file the way a fresh start would, but without the checkpoint a close would
// do, so the next child meets the WAL the killed one left. Sets `check` to quick_check's
// first row.
std::vector<PrefEntry> ReadRaw(const std::string& path, std::string& check) {
  sqlite3* db = nullptr;
  std::vector<PrefEntry> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    check = sqlite3_errmsg(db);
    sqlite3_close(db);
    return out;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
  check = s && sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                             : sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT key, type, ivalue, svalue FROM prefs ORDER BY key", -1, &s, nullptr);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    PrefEntry e;
    e.key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    e.isString = sqlite3_column_int(s, 1) == 1;
    if (e.isString) e.stringValue = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    else e.intValue = sqlite3_column_int(s, 2);
    out.push_back(std::move(e));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

struct Kill {
  int reported = 0;  // operations the child said were done
  bool signalled = false;
};

Kill KillWriterAtRandom(const std::string& path, int seed, int kill, std::mt19937& timing) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunWriter(path, seed, kill, fds[1]);
  }
  close(fds[1]);
  const int waitFor = std::uniform_int_distribution<int>(0, 59)(timing);
  const int thenMicros = std::uniform_int_distribution<int>(0, 499)(timing);
  Kill k;
  int32_t n = 0;
  while (k.reported < waitFor && read(fds[0], &n, sizeof n) == sizeof n) k.reported = n;
  usleep(thenMicros);
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  k.signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (read(fds[0], &n, sizeof n) == sizeof n) k.reported = n;  // reports already in the pipe
  close(fds[0]);
  return k;
}

TEST(CrashKills, EveryReportedWriteSurvivesAndCoinsBalance) {
  log::SetTerminal(false);
  const int kills = EnvInt("VT_KILLS", 300);
  const int seed = EnvInt("VT_KILL_SEED", 7);
  testing::TempDir dir;
  const std::string path = dir / "prefs.db";
  std::mt19937 timing(static_cast<uint32_t>(seed));
  std::vector<PrefEntry> state;  // what the file held after the previous kill
  int inFlightCommitted = 0, totalOps = 0, fullReopens = 0;

  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
    Kill k = KillWriterAtRandom(path, seed, kill, timing);
    ASSERT_TRUE(k.signalled) << "the writer ended before the kill";

    // Replay what the child reported, then the one operation that may have been in flight.
    auto model = MemoryCopy(state);
    auto rng = OpsRng(seed, kill);
    for (int i = 0; i < k.reported; ++i) Step(*model, rng);
    const std::string done = Dump(model->All());
    Step(*model, rng);
    const std::string withNext = Dump(model->All());

    std::string check;
    std::vector<PrefEntry> got = ReadRaw(path, check);
    if (std::filesystem::exists(path)) {
      ASSERT_EQ(check, "ok");
    }
    const std::string gotText = Dump(got);
    ASSERT_TRUE(gotText == done || gotText == withNext)
        << "after " << k.reported << " reported operations the file holds\n"
        << gotText << "expected\n"
        << done << "or, with the operation in flight\n"
        << withNext;
    if (gotText != done) ++inFlightCommitted;
    auto reopened = MemoryCopy(got);
    ASSERT_EQ(BalanceProblem(*reopened), "");
    totalOps += k.reported;

    // Now and then through the game's own open, which would log any recovery it needed;
    // closing it checkpoints, as a normal quit after a crash would.
    if (kill % 10 == 9 || kill == kills - 1) {
      log::ClearRecorded();
      auto store = OpenSqliteStore(path);
      EXPECT_EQ(Dump(store->All()), gotText);
      EXPECT_TRUE(testing::PrefsLines().empty()) << testing::PrefsLines()[0];
      ++fullReopens;
    }
    state = std::move(got);
  }
  EXPECT_TRUE(testing::FilesStartingWith(dir.path(), "prefs.db.corrupt-").empty());
  auto final = MemoryCopy(state);
  std::cout << "crash kills: " << kills << " survived (seed " << seed << "), " << totalOps
            << " operations reported done, " << inFlightCommitted
            << " kills found the operation in flight committed, " << fullReopens << " reopened by the game, "
            << final->GetInt("gamesPlayed") << " tallies and " << final->GetInt("earned") << " coins earned in all\n";
}

// The soak on the real store: `vortank --headless --simulate 50 --soak --data-dir D`
// SIGKILLed at random moments and started again on the same folder. The child prints one
// line per match with its tally; those matches are replayed onto the store the previous
// kill left. At most one more match may have been counted without its line out, and then
// it must have been paid too: its experience, its ranking points and its coins.

// What the checks read from the store.
struct Profile {
  std::map<std::string, int32_t> ints;

  int32_t Int(const std::string& key) const {
    auto it = ints.find(key);
    return it == ints.end() ? 0 : it->second;
  }
  // Experience never spent: what the levels passed took plus what is carried (level L
  // needs 100 + 15 L).
  int64_t ExpInAll() const {
    int64_t e = Int("playerCurrentExp");
    for (int l = 1; l < Int("playerLevel"); ++l) e += 100 + 15 * l;
    return e;
  }
};

Profile ProfileOf(const std::vector<PrefEntry>& entries) {
  Profile p;
  for (const PrefEntry& e : entries)
    if (!e.isString) p.ints[e.key] = e.intValue;
  return p;
}

// The shop's prices, from the game's own tuning and skin records.
struct Prices {
  struct Upgrade {
    std::string key;
    int startPrice, pricePlus;
  };
  std::vector<Upgrade> upgrades;
  std::map<std::string, int> skins;       // bought for coins
  std::map<std::string, int> videoSkins;  // a gift's video grants one, and the shop sells them too

  static Prices Load() {
    Prices p;
    const std::filesystem::path assets = AssetsDir();
    const auto tuning = nlohmann::json::parse(std::ifstream(assets / "tuning" / "upgrades.json"));
    for (const auto& u : tuning.at("upgrades"))
      p.upgrades.push_back({"hability" + u.at("type").get<std::string>(), u.at("startPrice"), u.at("pricePlus")});
    for (const auto& f : std::filesystem::directory_iterator(assets / "skins")) {
      if (f.path().extension() != ".json") continue;
      const auto skin = nlohmann::json::parse(std::ifstream(f.path()));
      (skin.at("isVideoSkin").get<bool>() ? p.videoSkins : p.skins)[skin.at("id")] = skin.at("price");
    }
    return p;
  }

  // What the purchases between two states may have taken: each level bought and each skin
  // bought, one figure for each way the video skins newly owned divide into gifts (free)
  // and purchases.
  std::vector<int64_t> Spent(const Profile& before, const Profile& after) const {
    int64_t spent = 0;
    for (const Upgrade& u : upgrades)
      for (int l = before.Int(u.key); l < after.Int(u.key); ++l) spent += u.startPrice + int64_t{u.pricePlus} * l;
    for (const auto& [id, price] : skins)
      if (before.Int(id) == 0 && after.Int(id) == 1) spent += price;
    std::vector<int64_t> ways{spent};
    for (const auto& [id, price] : videoSkins)
      if (before.Int(id) == 0 && after.Int(id) == 1)
        for (size_t i = 0, n = ways.size(); i < n; ++i) ways.push_back(ways[i] + price);
    return ways;
  }
};

struct Reported {
  int exp, ranking, coins;
};

// "match    3: ... | tally exp +45 ranking +42 coins  310 (...)"
std::vector<Reported> ParseTallies(const std::string& out) {
  static const std::regex line(R"(^match +\d+:.*\| tally exp \+(\d+) +ranking +([+-]?\d+) +coins +(-?\d+))");
  std::vector<Reported> r;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) r.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
  }
  return r;
}

struct GameRun {
  std::string out;           // what the child printed
  double firstMatchMs = -1;  // when its first match line came
  bool signalled = false;
  int exitCode = -1;
};

// Starts the game on `dataDir` and SIGKILLs it `killMs` after the start (unless it ended
// first), collecting what it printed.
GameRun RunGameAndKill(const std::string& dataDir, uint64_t seed, int killMs, const std::string& errPath) {
  GameRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    if (int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644); err >= 0) dup2(err, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const std::string seedText = std::to_string(seed);
    execl(VT_GAME_BINARY, "vortank", "--headless", "--simulate", "50", "--soak", "--data-dir", dataDir.c_str(),
          "--seed", seedText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  auto elapsedMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  char buf[4096];
  bool open = true;
  for (double now = elapsedMs(); open && now < killMs; now = elapsedMs()) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, std::max(1, static_cast<int>(killMs - now))) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      open = false;  // the child ended by itself
      break;
    }
    run.out.append(buf, static_cast<size_t>(n));
    if (run.firstMatchMs < 0 && run.out.find("match ") != std::string::npos) run.firstMatchMs = elapsedMs();
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  run.signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return run;
}

// What is wrong with `now` after `before` and the matches the child reported; "" when
// every counted match is paid. `inFlight` says whether one more match was counted.
std::string UnpaidOrLost(const Profile& before, const Profile& now, const std::vector<Reported>& reported,
                         const Prices& prices, bool& inFlight) {
  const int64_t counted = int64_t{now.Int("gamesPlayed")} - before.Int("gamesPlayed");
  const auto n = static_cast<int64_t>(reported.size());
  inFlight = counted == n + 1;
  if (counted != n && !inFlight)
    return fmt::format("gamesPlayed rose by {} while the game reported {} matches", counted, n);
  int64_t exp = 0, coins = 0, ranking = before.Int("ranking");
  for (const Reported& r : reported) {
    exp += r.exp;
    coins += r.coins;
    ranking = std::max<int64_t>(0, ranking + r.ranking);
  }
  const int64_t extraExp = now.ExpInAll() - before.ExpInAll() - exp;
  // The split of the video skins that explains the coins best: nothing left over when no
  // match is in flight, the most paid when one is.
  const int64_t unexplained = int64_t{now.Int("money")} - before.Int("money") - coins;
  const std::vector<int64_t> ways = prices.Spent(before, now);
  int64_t extraCoins = unexplained + ways.front();
  for (int64_t spent : ways) {
    const int64_t extra = unexplained + spent;
    if (inFlight ? extra > extraCoins : std::abs(extra) < std::abs(extraCoins)) extraCoins = extra;
  }
  const int64_t rankingNow = now.Int("ranking");
  const bool won = now.Int("lastGameResult") == 1;
  if (!inFlight) {
    if (extraExp != 0 || extraCoins != 0 || rankingNow != ranking)
      return fmt::format("the reported matches do not add up: experience {:+}, coins {:+}, ranking {} for {}",
                         extraExp, extraCoins, rankingNow, ranking);
    return "";
  }
  // The match counted without its line: drawn experience, ranking points and the coins of
  // at least its win bonus and coin bonus.
  const int64_t minCoins = (won ? 100 : 0) + 50 * int64_t{now.Int("habilityMoney")};
  const bool expPaid = won ? extraExp >= 35 && extraExp < 50 : extraExp >= 10 && extraExp < 25;
  const bool rankingPaid = won ? rankingNow - ranking >= 30 && rankingNow - ranking < 50
                               : (rankingNow == 0 && ranking < 35) || (ranking - rankingNow >= 15 && ranking - rankingNow < 35);
  const bool coinsPaid = extraCoins >= minCoins;
  if (expPaid && rankingPaid && coinsPaid) return "";
  return fmt::format("a {} counted but not paid: experience {:+}, ranking {} after {}, coins {:+} (at least {})",
                     won ? "win" : "defeat", extraExp, rankingNow, ranking, extraCoins, minCoins);
}

TEST(CrashKills, TheGameKilledMidSoakNeverLeavesAMatchCountedAndUnpaid) {
  log::SetTerminal(false);
  const int kills = EnvInt("VT_SOAK_KILLS", 30);
  const int seed = EnvInt("VT_KILL_SEED", 7);
  const Prices prices = Prices::Load();
  ASSERT_FALSE(prices.upgrades.empty());
  testing::TempDir dir;
  const std::string data = dir / "game";
  const std::string path = data + "/data/prefs.sqlite";
  std::mt19937 timing(static_cast<uint32_t>(seed));
  Profile before;
  double firstMatchMs = 1000;  // learnt from the runs: the kills spread over start-up and two matches
  int matches = 0, inFlightPaid = 0, killsInStartUp = 0;
  std::vector<std::string> problems;

  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
    const int killMs = std::uniform_int_distribution<int>(0, static_cast<int>(2 * firstMatchMs))(timing);
    const GameRun run = RunGameAndKill(data, static_cast<uint64_t>(seed) * 1000 + kill, killMs, dir / "game.err");
    ASSERT_TRUE(run.signalled || run.exitCode == 0)
        << "the game ended by itself with " << run.exitCode << " before the kill:\n" << run.out;
    if (run.firstMatchMs > 0) firstMatchMs = 0.8 * firstMatchMs + 0.2 * run.firstMatchMs;

    if (!std::filesystem::exists(path)) {
      ++killsInStartUp;
      continue;
    }
    std::string check;
    const Profile now = ProfileOf(ReadRaw(path, check));
    ASSERT_EQ(check, "ok");
    ASSERT_GE(now.Int("gamesPlayed"), before.Int("gamesPlayed")) << "gamesPlayed went down";
    const std::vector<Reported> reported = ParseTallies(run.out);
    bool inFlight = false;
    if (std::string p = UnpaidOrLost(before, now, reported, prices, inFlight); !p.empty())
      problems.push_back(fmt::format("kill {} after {} ms: {}", kill, killMs, p));
    else inFlightPaid += inFlight;
    EXPECT_GE(now.Int("money"), 0);
    matches += static_cast<int>(reported.size()) + inFlight;
    before = now;
  }
  if (std::filesystem::exists(path)) {
    EXPECT_TRUE(testing::FilesStartingWith(std::filesystem::path(data) / "data", "prefs.sqlite.corrupt-").empty());
  }
  std::cout << "soak kills: " << kills << " kills of the game (seed " << seed << "), " << before.Int("gamesPlayed")
            << " matches counted, " << matches << " of them checked, " << inFlightPaid
            << " kills found a match counted before its line was out, " << killsInStartUp
            << " before the store existed, " << problems.size() << " restarts found a match counted and unpaid or lost\n";
  EXPECT_GT(before.Int("gamesPlayed"), 0) << "the game never counted a match in " << data;
  for (size_t i = 0; i < problems.size() && i < 5; ++i) ADD_FAILURE() << problems[i];
}

}  // namespace
}  // namespace vt::reliability
