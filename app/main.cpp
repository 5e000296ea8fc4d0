// vortank: the game. With no options it opens the window.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "app/game_app.h"

// Each option writes straight into a field of AppOptions, so one left off the command line keeps
// the struct's default.
int main(int argc, char** argv) {
  CLI::App cli{"Vortank: a duel of two spinning tanks"};
  vt::AppOptions o;
  cli.add_flag("--headless", o.headless, "Run without a window or audio device, at 1/60 s frames");
  cli.add_option("--scenario", o.scenario, "Play a scenario file headless; exit 0 when every expect held")
      ->check(CLI::ExistingFile);
  cli.add_option("--simulate", o.simulate, "Play N whole matches headless with a tapping bot and print a summary; on the "
                 "--data-dir store and through --service when given, else on a memory store with "
                 "scripted answers")
      ->check(CLI::PositiveNumber);
  // PositiveNumber turns 0 away, so the aiming bot, which tapEvery 0 selects, is reached by
  // leaving the option out.
  cli.add_option("--tap-every", o.tapEvery,
                 "With --simulate: the bot taps every this many seconds instead of aiming")
      ->check(CLI::PositiveNumber);
  cli.add_option("--ability-level", o.abilityLevel,
                 "With --simulate: start the profile with every ability at this level")
      ->check(CLI::Range(0, 25));
  cli.add_flag("--soak", o.soak,
               "With --simulate: buy upgrades and skins between matches and fail when memory grows");
  // The optional stays empty when no seed is given, which lets RunApp tell that from a seed of 0:
  // a simulation then starts from 1, the game itself from the clock.
  cli.add_option("--seed", o.seed, "Seed of the random generator");
  cli.add_option("--data-dir", o.dataDir, "Put the config, data, cache and state folders under this folder");
  cli.add_option("--service", o.serviceUrl, "Base address of the game's web service");
  cli.add_flag("--gles", o.gles, "Draw through an OpenGL ES 3.0 context (the phones' API) instead of OpenGL 3.3");
  bool version = false;
  cli.add_flag("--version", version, "Print the version and exit");
  // The macro returns from main on a parse error, a failed check or --help, so nothing below runs
  // with half-read options.
  CLI11_PARSE(cli, argc, argv);
  if (version) {
    std::cout << "vortank " << vt::AppVersionString() << "\n";
    return 0;
  }
  return vt::RunApp(o);
}
