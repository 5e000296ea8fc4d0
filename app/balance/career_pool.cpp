/*
 * Plays careers in forked children and gathers their rows in job order. RunCareers keeps up to
 * `workers` children alive. Each runs PlayCareer, sends one byte per finished match through a
 * shared pipe and leaves its rows, and any failure text, in scratch files named by job index. The
 * parent counts the bytes, reaps the children and joins the files once the last one has ended.
 * PlayCareer brackets each match with two snapshots of the profile store, so a row holds the state
 * on both sides.
 */
#include "app/balance/career_pool.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/balance/match_row.h"
#include "core/DrawnRules.h"
#include "core/ProfileKeys.h"
#include "menus/SkinsManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/recorder.h"
#include "platform/prefs/prefs.h"

namespace vt::balance {
namespace {

// Reads the process-wide store as it stands at the call. Skins are counted only when the catalogue
// instance exists, and a skin counts as owned when its stored value is exactly 1.
ProfileSnapshot Snapshot() {
  PrefStore& p = Prefs();
  ProfileSnapshot s;
  s.level = p.GetInt(ProfileKeys::PP_PLAYERLEVEL);
  s.exp = p.GetInt(ProfileKeys::PP_CURRENT_EXP);
  s.coins = p.GetInt(ProfileKeys::PP_MONEY);
  s.ranking = p.GetInt(ProfileKeys::PP_RANKING);
  for (size_t i = 0; i < ProfileKeys::HABILITIES.size(); ++i) s.abilities[i] = p.GetInt(*ProfileKeys::HABILITIES[i]);
  if (SkinsManager* catalogue = SkinsManager::instance.get())
    for (const Skin& skin : catalogue->GetAllSkins()) s.skins += p.GetInt(skin.id) == 1;
  return s;
}

}  // namespace

// StartRun comes once, before the loop, and the matches then share one profile, so each match
// builds on the one before. On a failure the rows finished so far are still returned and the
// failed match gets none.
std::vector<std::string> PlayCareer(const CareerJob& job, std::string& failure, int progressFd) {
  std::vector<std::string> lines;
  StartRun(job.sim);
  for (int i = 0; i < job.matches; ++i) {
    TheRecorder().Clear();
    MatchRow r;
    r.career = job.career;
    r.match = i + 1;
    r.bot = job.bot;
    r.strategy = job.strategy;
    r.before = Snapshot();
    const MatchSummary m = SimulateMatch(job.sim, i);
    if (!m.violation.empty() || !m.completed || !m.duel.escape.empty()) {
      // One cause is reported, in this order: a broken rule, then a tank outside the arena, then a
      // stage never reached.
      failure = fmt::format("career {} (seed {}), match {}: {}", job.career, job.sim.seed, i + 1,
                            !m.violation.empty() ? m.violation
                            : !m.duel.escape.empty() ? "a tank left the arena " + m.duel.escape
                                                     : "never reached " + m.failure);
      break;
    }
    r.after = Snapshot();
    const DuelSummary& d = m.duel;
    std::copy(std::begin(d.enemyLevels), std::end(d.enemyLevels), r.enemy);
    // The clock is tested first, so a duel that lasts to within 0.1 s of the limit is a timeout
    // whoever is marked the winner. With a limit of 60 s that means from 59.9 s on.
    r.result = d.seconds >= Rules().clockSeconds - 0.1 ? "timeout" : d.playerWon ? "win" : "loss";
    r.seconds = d.seconds;
    r.shots = d.shotsPlayer;
    r.hits = d.hitsPlayer;
    r.criticals = d.criticalsPlayer;
    r.enemyShots = d.shotsEnemy;
    r.enemyHits = d.hitsEnemy;
    r.tallyExp = m.tally.exp;
    r.tallyRanking = m.tally.ranking;
    r.tallyDamage = m.tally.damage;
    r.tallyWin = m.tally.win;
    r.tallyBonus = m.tally.moneyBonus;
    r.tallyCoins = m.tally.coins;
    // Each gift field that is set adds one video: one video taken plus a gift after the match
    // gives 2.
    r.videos = m.videosTaken + !m.giftRedeemed.empty() + !m.giftAfter.empty();
    r.multiplier = m.multiplier;
    r.videoCoins = m.videoCoins;
    r.spent = m.spent;
    r.gift = !m.giftAfter.empty() ? m.giftAfter : m.giftRedeemed;
    lines.push_back(MatchesCsvLine(r));
    // The default descriptor of -1 sends no ticks. A lost tick would alter only the progress line,
    // so the result of the write is ignored.
    if (progressFd >= 0) {
      const char tick = 1;
      [[maybe_unused]] const ssize_t n = write(progressFd, &tick, 1);
    }
  }
  Engine::Get().UnloadScene();
  return lines;
}

PoolResult RunCareers(const std::vector<CareerJob>& jobs, int workers, const std::string& scratch, bool progress) {
  namespace fs = std::filesystem;
  PoolResult result;
  fs::create_directories(scratch);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    result.failures.push_back("cannot make the workers' progress pipe");
    return result;
  }
  int total = 0;
  for (const CareerJob& j : jobs) total += j.matches;
  // Files are numbered by job index from 0, so career 1 is career-000000.
  auto part = [&](size_t i, const char* ext) { return fmt::format("{}/career-{:06}.{}", scratch, i, ext); };
  std::map<pid_t, size_t> running;
  size_t next = 0;
  int done = 0;
  const auto start = std::chrono::steady_clock::now();
  std::fflush(nullptr);  // nothing buffered twice through the children
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < workers) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(pipeFds[0]);
        std::string failure;
        const std::vector<std::string> lines = PlayCareer(jobs[next], failure, pipeFds[1]);
        // The temporary stream is destroyed at the end of the statement, which flushes the file.
        // That has to happen before _exit, which runs no destructors. Rows are written even when
        // the career failed.
        std::ofstream(part(next, "csv")) << [&] {
          std::string s;
          for (const std::string& l : lines) s += l + "\n";
          return s;
        }();
        if (!failure.empty()) std::ofstream(part(next, "err")) << failure;
        _exit(failure.empty() ? 0 : 3);  // no exit handlers: the parent's state is not the child's to tear down
      }
      // Moving on to the next job keeps a refused fork from being retried forever; the career is
      // reported and has no rows.
      if (pid < 0) {
        result.failures.push_back(fmt::format("cannot start a worker for career {}", jobs[next].career));
        ++next;
        continue;
      }
      running[pid] = next++;
    }
    // The wait of up to 100 ms also paces the loop. The parent's own open write end keeps the pipe
    // from reporting end of file between workers.
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      const ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n > 0) done += static_cast<int>(n);
    }
    int status = 0;
    // WNOHANG returns 0 while children are still running and -1 when there are none, and either
    // ends the loop.
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      const size_t i = running[pid];
      running.erase(pid);
      // Covers both a death by signal and a nonzero exit. The child's own text is preferred;
      // without one, the raw wait status is shown.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream err(part(i, "err"));
        std::stringstream why;
        why << err.rdbuf();
        result.failures.push_back(why.str().empty() ? fmt::format("career {}'s worker died (status {})",
                                                                  jobs[i].career, status)
                                                    : why.str());
      }
    }
    if (progress) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double rate = s > 0 ? done / s : 0;
      std::fprintf(stderr, "\r%d/%d matches, %.0f a second, %.0f s left   ", done, total, rate,
                   rate > 0 ? (total - done) / rate : 0.0);
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  close(pipeFds[0]);
  close(pipeFds[1]);
  // Reading by job index restores career order whichever worker finished first. A file that does
  // not exist adds no lines.
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::ifstream in(part(i, "csv"));
    for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  }
  fs::remove_all(scratch);
  return result;
}

}  // namespace vt::balance
