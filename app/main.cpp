// vortank: the game. With no options it opens the window.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <string>

#include "app/game_app.h"
#include "platform/engine/start_marks.h"

// Each option is bound to a field of o, so parsing writes straight into it, and a field whose
// option is absent keeps its default from AppOptions. What RunApp returns is the exit code of the
// process.
int main(int argc, char** argv) {
  vt::start_marks::Mark("main");
  // A shell starts a background job with SIGINT ignored, and SDL takes over only a default
  // one: without this, Ctrl+C or a script's kill -INT would not reach the game.
  std::signal(SIGINT, SIG_DFL);
  CLI::App cli{"Vortank: a duel of two spinning tanks"};
  vt::AppOptions o;
  cli.add_flag("--headless", o.headless, "Run without a window or audio device, at 1/60 s frames");
  // When several modes are asked for, RunApp takes the first of --scenario, --simulate with
  // --report, --replay and --simulate alone, whatever their order on the command line.
  cli.add_option("--scenario", o.scenario, "Play a scenario file headless; exit 0 when every expect held")
      ->check(CLI::ExistingFile);
  // RunApp reads 0 as "not given", so the check refuses a typed 0 instead of letting it open the
  // window.
  cli.add_option("--simulate", o.simulate, "Play N whole matches headless with a tapping bot and print a summary; on the "
                 "--data-dir store and through --service when given, else on a memory store with "
                 "scripted answers")
      ->check(CLI::PositiveNumber);
  // With --report and no --bot, this value names the only bot: 0.5 becomes "tap:0.5".
  cli.add_option("--tap-every", o.tapEvery,
                 "With --simulate: the bot taps every this many seconds instead of aiming")
      ->check(CLI::PositiveNumber);
  cli.add_option("--ability-level", o.abilityLevel,
                 "With --simulate: start the profile with every ability at this level")
      ->check(CLI::Range(0, 25));
  cli.add_flag("--soak", o.soak,
               "With --simulate: buy upgrades and skins between matches and fail when memory grows");
  // RunReport refuses to start when --data-dir or --service is given too.
  cli.add_option("--report", o.report,
                 "With --simulate: play N matches for each bot and strategy, split over --careers careers, and "
                 "write matches.csv, summary.csv, tuning.json and report.html into this folder");
  cli.add_option("--careers", o.careers, "With --report: careers of each bot and strategy (default 10)")
      ->check(CLI::PositiveNumber);
  cli.add_option("--bot", o.bots, "With --report: aim, human or tap:SECONDS; repeat for more (default aim)");
  cli.add_option("--strategy", o.strategies,
                 "With --report: none, greedy (upgrades), saver (skins) or videos (every video); repeat for more");
  cli.add_option("--profile", o.profile,
                 "With --report: the profile every career starts from, as level=12,damage=10,... (names: level, exp, "
                 "coins, ranking, damage, critic, life, spin, shield, money)");
  cli.add_option("--baseline", o.baseline, "With --report: an earlier report folder drawn under every chart")
      ->check(CLI::ExistingDirectory);
  // A typed 0 is refused, so 0 in the field tells the report that no count was chosen.
  cli.add_option("--jobs", o.jobs, "With --report: worker processes at once (default the core count)")
      ->check(CLI::PositiveNumber);
  cli.add_option("--record", o.record,
                 "Write each match's replay to this file (later matches beside it: FILE-2, FILE-3, ...); "
                 "windowed, headless or with --simulate");
  cli.add_option("--replay", o.replay,
                 "Play a replay back (in a window at real speed, or as fast as it goes with --headless); exit 0 "
                 "when it reached the recorded final state, 1 with the frame where the state parted")
      ->check(CLI::ExistingFile);
  cli.add_option("--speed", o.speed, "With --replay in a window: play at this many times real speed (Space pauses)")
      ->check(CLI::Range(0.1, 16.0));
  // Rules are set before RunApp picks a mode, so they hold in scenarios, reports and replays too;
  // one that SetRule refuses ends the run with 1.
  cli.add_option("--set", o.rules,
                 "Set a drawn rule over assets/tuning/rules.json, as duel.clockSeconds=30; repeat for more");
  // The field is optional, so a seed of 0 differs from none. Without a seed, --simulate and
  // --report use 1 and the game takes one from the clock.
  cli.add_option("--seed", o.seed, "Seed of the random generator");
  cli.add_option("--data-dir", o.dataDir, "Put the config, data, cache and state folders under this folder");
  cli.add_option("--service", o.serviceUrl, "Base address of the game's web service");
  cli.add_flag("--gles", o.gles, "Draw through an OpenGL ES 3.0 context (the phones' API) instead of OpenGL 3.3");
  bool version = false;
  cli.add_flag("--version", version, "Print the version and exit");
  // The macro returns from main on a bad option or --help, so nothing below runs then.
  CLI11_PARSE(cli, argc, argv);
  // Arguments are joined by single spaces without quoting, so this text is for reading, not for
  // running again.
  for (int i = 0; i < argc; ++i) o.commandLine += (i ? " " : "") + std::string(argv[i]);
  // Answered before RunApp, so it needs no display and makes no folders.
  if (version) {
    std::cout << "vortank " << vt::AppVersionString() << "\n";
    return 0;
  }
  return vt::RunApp(o);
}
