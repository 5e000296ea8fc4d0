// Exec to the first frame shown: the game against a bare SDL + GL program of ours
// (bench_start_floor), in turn, in the same run. Each program is started with a pipe on
// descriptor 100 and VT_FIRST_FRAME_FD=100; right after its first frame is shown it writes
// the monotonic clock there. The figure is that time less the time just before the spawn.
// The phases between the moments each program marks (see VT_FIRST_FRAME_FD in the game)
// are printed beside the floor's. With --rss-after S each program then runs S seconds more
// and its resident set is read, in all and by kind of mapping (/proc/PID/smaps).
// With --reloads N it instead plays N matches in a window (VT_PRESS taps, then the end
// panel's continue) and reads the game's VT_FRAME_TIMES around the scene's reload.
// Run on a display, e.g. under Xvfb with Mesa's software renderer:
//   Xvfb :73 -screen 0 1280x2000x24 & DISPLAY=:73 SDL_AUDIODRIVER=dummy ./bench_start
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace {

constexpr int kMarkFd = 100;

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The kinds of mapping the resident set is split into, in the order they are printed.
const std::vector<std::string> kKinds{"heap (brk)", "anonymous", "LLVM", "other libraries", "fonts",
                                      "other files", "stack", "other"};

std::string KindOf(const std::string& path, bool executableOrLibrary) {
  if (path == "[heap]") return "heap (brk)";
  if (path.empty()) return "anonymous";
  if (path.rfind("[stack", 0) == 0) return "stack";
  if (path[0] == '[') return "other";
  if (path.find("libLLVM") != std::string::npos) return "LLVM";
  if (path.find(".so") != std::string::npos || executableOrLibrary) return "other libraries";
  for (const char* font : {".ttf", ".otf", ".ttc", "fontconfig"})
    if (path.find(font) != std::string::npos) return "fonts";
  return "other files";
}

struct Sample {
  double firstFrameMs = 0;
  double cpuMs = 0;  // of all the program's threads until its first frame
  double rssMb = 0;
  std::map<std::string, double> marksMs;    // from the spawn
  std::map<std::string, double> spentMs;    // work the program counted before its first frame
  std::vector<std::string> markOrder;
  std::map<std::string, double> kindsMb;    // the resident set by kind of mapping
};

double ResidentMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The resident set of each kind of mapping, from /proc/PID/smaps.
std::map<std::string, double> ResidentByKind(pid_t pid) {
  std::map<std::string, double> mb;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string kind = "other";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Rss:", 0) == 0) {
      mb[kind] += std::stod(line.substr(4)) / 1024.0;
      continue;
    }
    // A mapping's header: "start-end perms offset dev inode [path]"; field lines start
    // with a capitalised name and a colon.
    std::istringstream words(line);
    std::string range, perms, offset, dev, inode, path;
    if (!(words >> range >> perms >> offset >> dev >> inode) || range.find('-') == std::string::npos) continue;
    std::getline(words >> std::ws, path);
    kind = KindOf(path, perms.find('x') != std::string::npos);
  }
  return mb;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts `args` with `extraEnv` over ours (without our VT_FIRST_FRAME_FD and VT_WINDOW),
// its output appended to `logPath` and `markFd`, when not -1, on descriptor 100.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& logPath,
            int markFd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VT_FIRST_FRAME_FD=", 18) != 0 && std::strncmp(*e, "VT_WINDOW=", 10) != 0) env.push_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = args;
  for (auto& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (markFd >= 0) posix_spawn_file_actions_adddup2(&actions, markFd, kMarkFd);  // dup2 clears close-on-exec
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    std::cerr << "bench_start: cannot start " << args[0] << ": " << std::strerror(err) << "\n";
    return -1;
  }
  return pid;
}

std::optional<Sample> RunOnce(const std::vector<std::string>& args, const std::string& size,
                              const std::string& logPath, double rssAfter) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const int64_t start = NowNs();
  const pid_t pid = Spawn(args, {fmt::format("VT_FIRST_FRAME_FD={}", kMarkFd), "VT_WINDOW=" + size}, logPath, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string text;
  pollfd p{fds[0], POLLIN, 0};
  char buf[64];
  while (poll(&p, 1, 30000) > 0) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (text.empty()) {
    std::cerr << "bench_start: " << args[0] << " showed no first frame (its output is in " << logPath << ")\n";
    Stop(pid);
    return std::nullopt;
  }
  // "mark NAME NS" and "spent WHAT NS" lines, then "shown NS"; a bare number is an older
  // game's mark of the first frame alone.
  Sample s;
  const auto ms = [start](long long ns) { return static_cast<double>(ns - start) / 1e6; };
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what, name;
    long long ns = 0;
    if (!(words >> what)) continue;
    if (what == "mark" && words >> name >> ns) {
      s.marksMs[name] = ms(ns);
      s.markOrder.push_back(name);
    } else if (what == "spent" && words >> name >> ns) {
      s.spentMs[name] = static_cast<double>(ns) / 1e6;
    } else if (what == "cpu" && words >> ns) {
      s.cpuMs = static_cast<double>(ns) / 1e6;
    } else if (what == "shown" && words >> ns) {
      s.firstFrameMs = ms(ns);
    } else if (std::isdigit(static_cast<unsigned char>(what[0]))) {
      s.firstFrameMs = ms(std::stoll(what));
    }
  }
  if (rssAfter > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(rssAfter));
    s.rssMb = ResidentMb(pid);
    s.kindsMb = ResidentByKind(pid);
  }
  Stop(pid);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Frame {
  double ms = 0;
  std::string loaded;
  std::string steps;  // "render=4.1 swap=2.0 ...", as the game wrote them
};

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<Frame> frames;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long number = 0;
    double gameTime = 0;
    Frame f;
    std::string word;
    if (!(words >> number >> gameTime >> f.ms)) continue;
    while (words >> word) {
      if (word == "loaded") words >> f.loaded;
      else f.steps += (f.steps.empty() ? "" : " ") + word;
    }
    frames.push_back(f);
  }
  return frames;
}

// Where the game scene was loaded the second time: the reload after the match.
std::optional<size_t> ReloadAt(const std::vector<Frame>& frames) {
  int loads = 0;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].loaded == "game" && ++loads == 2) return i;
  return std::nullopt;
}

struct Reload {
  double reloadMs = 0, worstMs = 0, medianMs = 0;
  int over = 0;  // frames over 16.7 ms in the window
  std::string detail;  // the frames from the reload on, and the window's slowest, with their steps
};

// One match played in a window by taps, then its end panel's continue, which reloads
// the scene. The frames a second either side of the reload are read.
std::optional<Reload> RunReload(const std::string& game, const std::string& dir, const std::string& size,
                                const std::string& logPath, int round) {
  std::vector<std::string> presses{"4:PanelStart.Play"};
  for (double t = 6; t < 75; t += 0.15) presses.push_back(fmt::format("{:.2f}:Tap", t));
  for (double t = 8; t < 140; t += 0.5) presses.push_back(fmt::format("{:.1f}:PanelEnd.Continue?", t));
  std::string press;
  for (const auto& p : presses) press += (press.empty() ? "" : ",") + p;
  const std::string framesPath = fmt::format("{}/frames-{}.txt", dir, round);
  const pid_t pid = Spawn({game, "--data-dir", dir + "/data"},
                          {"VT_WINDOW=" + size, "VT_FRAME_TIMES=" + framesPath, "VT_PRESS=" + press, "VT_QUIT_AT=150"},
                          logPath, -1);
  if (pid < 0) return std::nullopt;
  // Watch the frames as they are written; a second after the reload, end the game.
  std::optional<size_t> at;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (!at && std::chrono::steady_clock::now() < until && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    at = ReloadAt(ReadFrames(framesPath));
  }
  if (at) std::this_thread::sleep_for(std::chrono::seconds(2));
  Stop(pid);
  const std::vector<Frame> frames = ReadFrames(framesPath);
  at = ReloadAt(frames);
  if (!at) {
    std::cerr << "bench_start: no reload after the match (the game's output is in " << logPath << ")\n";
    return std::nullopt;
  }
  const size_t from = *at >= 60 ? *at - 60 : 0, to = std::min(frames.size(), *at + 61);
  std::vector<double> window;
  Reload r;
  r.reloadMs = frames[*at].ms;
  for (size_t i = from; i < to; ++i) {
    window.push_back(frames[i].ms);
    r.worstMs = std::max(r.worstMs, frames[i].ms);
    r.over += frames[i].ms > 1000.0 / 60.0;
  }
  r.medianMs = Median(window);
  size_t worst = from;
  for (size_t i = from; i < to; ++i)
    if (frames[i].ms > frames[worst].ms) worst = i;
  const auto line = [&](size_t i) {
    return fmt::format("  frame {:+d}: {:.1f} ms: {}\n", static_cast<long>(i) - static_cast<long>(*at), frames[i].ms,
                       frames[i].steps);
  };
  for (size_t i = *at > 0 ? *at - 1 : 0; i < std::min(to, *at + 4); ++i) r.detail += line(i);
  if (worst + 1 < *at || worst >= *at + 4) r.detail += "  the slowest:\n" + line(worst);
  return r;
}

// What each phase took (median over the rounds, from the mark before it) and when it ended,
// the game beside the floor; then the work the game counted before its first frame.
void PrintPhases(const std::vector<Sample>& game, const std::vector<Sample>& floor) {
  if (game.empty() || game[0].markOrder.empty()) return;
  std::vector<std::string> order = game[0].markOrder;
  order.push_back("shown");
  const auto at = [](const Sample& s, const std::string& mark) -> std::optional<double> {
    if (mark == "shown") return s.firstFrameMs;
    if (mark == "exec") return 0.0;
    const auto it = s.marksMs.find(mark);
    return it == s.marksMs.end() ? std::nullopt : std::optional<double>(it->second);
  };
  // The phase ending at `mark`: from the latest earlier mark of `order` this program has.
  const auto phase = [&](const std::vector<Sample>& runs, size_t i, bool& have) {
    std::vector<double> ends, lengths;
    for (const Sample& s : runs) {
      const auto end = at(s, order[i]);
      if (!end) continue;
      double from = 0;
      for (size_t k = i; k-- > 0;)
        if (const auto m = at(s, order[k])) {
          from = *m;
          break;
        }
      ends.push_back(*end), lengths.push_back(*end - from);
    }
    have = !ends.empty();
    return have ? std::pair{Median(lengths), Median(ends)} : std::pair{0.0, 0.0};
  };
  std::cout << "phases, medians in ms (length of the phase / time from exec at its end):\n";
  std::cout << fmt::format("  {:<12} {:>17} {:>17}\n", "ends at", "game", "floor");
  for (size_t i = 0; i < order.size(); ++i) {
    bool g = false, f = false;
    const auto [gl, ge] = phase(game, i, g);
    const auto [fl, fe] = phase(floor, i, f);
    std::cout << fmt::format("  {:<12} {:>17} {:>17}\n", order[i], g ? fmt::format("{:.1f} / {:.1f}", gl, ge) : "-",
                             f ? fmt::format("{:.1f} / {:.1f}", fl, fe) : "-");
  }
  std::vector<std::string> works;
  for (const auto& [name, ms] : game[0].spentMs) works.push_back(name);
  for (const std::string& w : works) {
    std::vector<double> v;
    for (const Sample& s : game)
      if (const auto it = s.spentMs.find(w); it != s.spentMs.end()) v.push_back(it->second);
    std::cout << fmt::format("  the game's {} before the first frame: {:.1f} ms\n", w, Median(v));
  }
}

// The resident set by kind of mapping, medians, the game beside the floor.
void PrintKinds(const std::vector<Sample>& game, const std::vector<Sample>& floor) {
  std::cout << "resident set by kind of mapping, medians in MB:\n";
  std::cout << fmt::format("  {:<16} {:>8} {:>8}\n", "kind", "game", "floor");
  for (const std::string& kind : kKinds) {
    const auto median = [&](const std::vector<Sample>& runs) {
      std::vector<double> v;
      for (const Sample& s : runs) {
        const auto it = s.kindsMb.find(kind);
        v.push_back(it == s.kindsMb.end() ? 0.0 : it->second);
      }
      return Median(v);
    };
    std::cout << fmt::format("  {:<16} {:>8.1f} {:>8.1f}\n", kind, median(game), median(floor));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Exec to the first frame shown: the game against a bare SDL + GL program"};
  int rounds = 5;
  std::string game = VT_GAME_BIN, floor = VT_FLOOR_BIN, size = "540x960";
  double rssAfter = 0;
  int reloads = 0;
  cli.add_option("--rounds", rounds, "Counted rounds, each one start of both (after one warm-up each)")
      ->check(CLI::Range(3, 100));
  cli.add_option("--game", game, "The game binary");
  cli.add_option("--floor", floor, "The floor binary");
  cli.add_option("--size", size, "Window size, as VT_WINDOW");
  cli.add_option("--rss-after", rssAfter, "Also read each program's resident set this many seconds after its first frame");
  cli.add_option("--reloads", reloads,
                 "Instead: play this many matches in a window, each to its end panel's continue, and read the frame "
                 "times a second either side of the scene's reload")
      ->check(CLI::Range(1, 20));
  CLI11_PARSE(cli, argc, argv);

  // One data folder for every round of the game: a returning player's start.
  char tmpl[] = "/tmp/vt_bench_start_XXXXXX";
  if (!mkdtemp(tmpl)) return std::perror("bench_start: mkdtemp"), 1;
  const std::string dir = tmpl;
  const std::string log = dir + "/output.log";
  const std::vector<std::string> gameArgs{game, "--data-dir", dir + "/data"};
  const std::vector<std::string> floorArgs{floor};

  if (reloads > 0) {
    std::vector<double> reloadMs, worstMs, medianMs;
    for (int r = 0; r < reloads; ++r) {
      const auto got = RunReload(game, dir, size, log, r);
      if (!got) {
        std::filesystem::remove_all(dir);
        return 1;
      }
      reloadMs.push_back(got->reloadMs), worstMs.push_back(got->worstMs), medianMs.push_back(got->medianMs);
      std::cout << fmt::format("match {}: the reload's frame {:.1f} ms; a second either side: worst {:.1f} ms, median "
                               "{:.1f} ms, {} of 121 frames over 16.7 ms",
                               r + 1, got->reloadMs, got->worstMs, got->medianMs, got->over)
                << "\n"
                << got->detail << std::flush;
    }
    std::cout << fmt::format(
        "reload after a match at {}, median of {} matches: the reload's frame {:.1f} ms, worst frame a second either "
        "side {:.1f} ms, median frame there {:.1f} ms, worst / median {:.2f}x\n",
        size, reloads, Median(reloadMs), Median(worstMs), Median(medianMs), Median(worstMs) / Median(medianMs));
    std::filesystem::remove_all(dir);
    return 0;
  }

  std::vector<double> gameMs, floorMs, ratios, gameRss, floorRss, gameCpu, floorCpu;
  std::vector<Sample> gameRuns, floorRuns;
  bool ok = RunOnce(gameArgs, size, log, 0) && RunOnce(floorArgs, size, log, 0);  // warm-up
  for (int r = 0; ok && r < rounds; ++r) {
    std::optional<Sample> g, f;
    // Which goes first alternates, so neither always follows the other.
    if (r % 2) {
      g = RunOnce(gameArgs, size, log, rssAfter);
      f = RunOnce(floorArgs, size, log, rssAfter);
    } else {
      f = RunOnce(floorArgs, size, log, rssAfter);
      g = RunOnce(gameArgs, size, log, rssAfter);
    }
    if (!g || !f) {
      ok = false;
      break;
    }
    gameRuns.push_back(*g), floorRuns.push_back(*f);
    gameMs.push_back(g->firstFrameMs), floorMs.push_back(f->firstFrameMs);
    gameCpu.push_back(g->cpuMs), floorCpu.push_back(f->cpuMs);
    ratios.push_back(g->firstFrameMs / f->firstFrameMs);
    gameRss.push_back(g->rssMb), floorRss.push_back(f->rssMb);
    std::cout << fmt::format("round {}: game {:.1f} ms, floor {:.1f} ms ({:.2f}x)", r + 1, g->firstFrameMs,
                             f->firstFrameMs, ratios.back());
    if (rssAfter > 0) std::cout << fmt::format("; resident game {:.1f} MB, floor {:.1f} MB", g->rssMb, f->rssMb);
    std::cout << std::endl;
  }
  if (ok) {
    std::cout << fmt::format(
        "exec to first frame shown at {}, median of {} rounds: game {:.1f} ms, floor {:.1f} ms, ratio {:.2f}x "
        "(median of the rounds' ratios {:.2f}x)\n",
        size, rounds, Median(gameMs), Median(floorMs), Median(gameMs) / Median(floorMs), Median(ratios));
    if (Median(floorCpu) > 0)
      std::cout << fmt::format("CPU time of every thread until the first frame, median: game {:.1f} ms, floor {:.1f} ms, "
                               "ratio {:.2f}x\n",
                               Median(gameCpu), Median(floorCpu), Median(gameCpu) / Median(floorCpu));
    PrintPhases(gameRuns, floorRuns);
    if (rssAfter > 0) PrintKinds(gameRuns, floorRuns);
    if (rssAfter > 0)
      std::cout << fmt::format("resident set {} s after the first frame, median: game {:.1f} MB, floor {:.1f} MB, "
                               "ratio {:.2f}x\n",
                               rssAfter, Median(gameRss), Median(floorRss), Median(gameRss) / Median(floorRss));
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
