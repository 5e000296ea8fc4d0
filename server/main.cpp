// vortank-service: the game's web service, plus the operator's commands on its players.
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "server/admin.h"
#include "server/board.h"
#include "server/service.h"
#include "server/skins.h"

namespace {

using namespace vt::server;

// XDG_DATA_HOME wins when set and not empty, then .local/share under HOME, then the current
// folder. With only HOME=/home/u the result is /home/u/.local/share/vortank/service.sqlite.
std::string DefaultDatabase() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = xdg && *xdg ? xdg : (home ? std::filesystem::path(home) / ".local" / "share" : ".");
  return (base / "vortank" / "service.sqlite").string();
}

// SQLite creates the file but not its folder.
void MakeFolderFor(const std::string& database) {
  // A PostgreSQL URI is no path, yet it would parse as one and leave stray folders named after its
  // parts.
  if (IsPostgres(database)) return;
  auto parent = std::filesystem::path(database).parent_path();
  std::error_code ec;
  // A bare file name has an empty parent and needs no folder. With ec a failure does not throw;
  // main goes on to OpenStore() either way.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

// Environment values go in front of the command line. The last value of an option wins,
// so the command line beats the environment, and both beat the config file, which only
// fills options given neither way.
std::vector<std::string> WithEnvironment(int argc, char** argv) {
  static const std::pair<const char*, const char*> kEnv[] = {
      {"VORTANK_SERVICE_CONFIG", "--config"},     {"VORTANK_SERVICE_LISTEN", "--listen"},
      {"VORTANK_SERVICE_PORT", "--port"},         {"VORTANK_SERVICE_DATABASE", "--database"},
      {"VORTANK_SERVICE_SKINS", "--skins"},       {"VORTANK_SERVICE_ACCESS_LOG", "--access-log"},
      {"VORTANK_SERVICE_RATE_LIMIT", "--rate-limit"}, {"VORTANK_SERVICE_TRUSTED_PROXIES", "--trusted-proxies"},
      {"VORTANK_SERVICE_METRICS_LISTEN", "--metrics-listen"}};
  std::vector<std::string> args{argv[0]};
  // An empty variable counts as unset. Name and value are joined into one argument so that a value
  // starting with a dash stays a value: VORTANK_SERVICE_ACCESS_LOG=- becomes --access-log=-.
  for (auto [env, option] : kEnv)
    if (const char* v = std::getenv(env); v && *v) args.push_back(std::string(option) + "=" + v);
  args.insert(args.end(), argv + 1, argv + argc);
  return args;
}

// Runs the service until SIGINT or SIGTERM and returns the process's exit status: 1 when the
// service does not start, 0 after a stop. The order matters: seed, load the players, block the
// signals, and only then start the service.
int Serve(Store& store, Board& board, const ServiceOptions& options, const std::string& accessLog,
          AccessLog::Format logFormat, size_t seedIfEmpty) {
  // Seeding comes before Refresh() so that the first load already finds the new players. The
  // message appears only when the call succeeded and added at least one.
  if (seedIfEmpty > 0) {
    auto players = GeneratePlayers(seedIfEmpty, board.Skins(), ThreadRng());
    if (auto added = store.SeedIfEmpty(players); added && *added)
      vt::Logf("service: empty database seeded with {} players", *added);
  }
  if (!board.Refresh(true)) vt::Log("service: players could not be loaded; serving generated names until they can");

  // Signals are taken by this thread alone, with sigwait, so no handler runs inside a
  // worker; every thread started below inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Writing to a connection the client has closed raises SIGPIPE, which by default ends the
  // process; ignored, the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  // Declared before the service, so it is destroyed after it: locals go in reverse order.
  AccessLog log(accessLog, logFormat);
  Service service(board, store, log, options);
  if (!service.Start()) return 1;
  int sig = 0;
  // SIGHUP: logrotate moved the request log away; write on in a new file by its name.
  while (sigwait(&stop, &sig) == 0 && sig == SIGHUP)
    if (log.Reopen()) vt::Logf("service: SIGHUP received, request log {} reopened", accessLog);
  vt::Logf("service: {} received, stopping", sig == SIGTERM ? "SIGTERM" : "SIGINT");
  // Every request was answered; a thread still waiting on the database holds the store,
  // so the process ends without tearing it down.
  if (!service.Stop()) std::_Exit(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The debug log's recorder keeps every line for tests; a service would keep them forever.
  vt::log::SetRecording(false);
  CLI::App app{"Vortank web service: the game's name and ranking endpoints.\n"
               "Without a subcommand it serves; the subcommands manage the players."};
  // Needs its own TakeLast because the defaults set below reach only options added after them.
  // Without it, a --config from the environment and one on the command line would clash.
  app.set_config("--config", "", "Config file (key = value lines, same names as the options)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Must stand before the add_option() calls. CLI11 otherwise rejects a single-value option given
  // twice, which is what WithEnvironment() produces when the command line overrides a variable.
  // Capturing defaults puts each variable's initial value in the help text, so those are set
  // before the option is added.
  app.option_defaults()->always_capture_default()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string("vortank-service ") + vt::AppVersion(), "Print the version and exit");

  ServiceOptions o;
  std::string database = DefaultDatabase(), skinsDir, accessLog = "-";
  size_t topSize = 10, dbConnections = 0, seedIfEmpty = 0;
  app.add_option("--listen", o.address, "Address to listen on");
  app.add_option("--port", o.port, "Port to listen on (0: any free port)");
  app.add_option("--database", database, "SQLite file, or a PostgreSQL URI (postgresql://...)");
  app.add_option("--skins", skinsDir, "Folder of the game's skin records (default: the game's assets/skins)");
  app.add_option("--access-log", accessLog, "Request log: a file, - for standard output, off for none");
  app.add_option("--top-size", topSize, "Rows of the ranking top list (the game's panel shows 10)")
      ->check(CLI::Range(1, 1000));
  app.add_option("--threads", o.threads, "Worker threads (0: one per core)");
  app.add_option("--db-connections", dbConnections, "Database connections (0: one per worker thread, plus one)");
  app.add_option("--max-connections", o.maxConnections, "Open connections in all");
  app.add_option("--per-client-connections", o.perClientConnections, "Open connections from one address");
  app.add_option("--timeout", o.timeoutSeconds, "Seconds before an idle connection is closed")
      ->check(CLI::Range(1, 3600));
  app.add_option("--request-timeout", o.requestTimeoutSeconds,
                 "Seconds a request has from its first byte to arrive whole, however slowly it comes")
      ->check(CLI::Range(1, 3600));
  app.add_option("--request-memory", o.requestMemory, "Bytes per connection for the request line and headers")
      ->check(CLI::Range(1024, 1 << 20));
  app.add_option("--rate-limit", o.rateLimit, "Requests per second from one address (0: no limit)");
  app.add_option("--rate-burst", o.rateBurst, "Requests one address may send at once");
  app.add_option("--refresh-ms", o.refreshMs, "How often to look for changed points, in ms")->check(CLI::Range(10, 600000));
  app.add_option("--seed-if-empty", seedIfEmpty, "On start, add this many generated players to an empty database");
  std::string logFormat = "text";
  app.add_option("--access-log-format", logFormat, "Request log lines: text, or json (one object a line)")
      ->check(CLI::IsMember({"text", "json"}));
  // The exception to TakeLast: values from repeated options add up, so proxies from the
  // environment and the command line are all kept.
  app.add_option("--trusted-proxies,--trusted_proxies", o.trustedProxies,
                 "Proxies whose X-Forwarded-For names the client: addresses or networks, comma-separated (default none)")
      ->delimiter(',')
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--metrics-listen,--metrics_listen", o.metricsListen,
                 "address:port to serve /metrics on alone (default: /metrics on the main address, loopback clients only)");

  app.add_flag("--reuse-port,--reuse_port", o.reusePort,
               "Share the port with other processes that ask for it too (default: a port in use is an error)");

  // No branch below tests for this subcommand: serving is what main does when none of the others
  // was given.
  auto* serve = app.add_subcommand("serve", "Serve the endpoints (the default)");
  size_t seedCount = 0;
  uint64_t seedValue = 0;
  auto* seed = app.add_subcommand("seed", "Add generated players");
  seed->add_option("count", seedCount, "How many")->required();
  seed->add_option("--random-seed", seedValue, "Seed of the generator (0: random)");
  std::string csvPath;
  auto* import = app.add_subcommand("import", "Insert or replace players from a CSV file (id,name,points,skin)");
  import->add_option("file", csvPath, "CSV file, - for standard input")->required();
  auto* exportCmd = app.add_subcommand("export", "Write all players as CSV, most points first");
  exportCmd->add_option("file", csvPath, "CSV file, - for standard output")->required();
  std::string playerId;
  // Kept as text so that ParsePoints() decides what is valid and the error can quote what was
  // typed.
  std::string pointsText;
  auto* setPoints = app.add_subcommand("set-points", "Set one player's ranking points");
  setPoints->add_option("id", playerId, "Player id")->required();
  setPoints->add_option("points", pointsText, "Points, 0 to 2147483647")->required();
  app.require_subcommand(0, 1);
  app.fallthrough();
  auto args = WithEnvironment(argc, argv);
  // These pointers lead into the strings of args, which must not change until parsing is done.
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  // The macro returns from main on an error, --help or --version, so none of them reaches the
  // database.
  CLI11_PARSE(app, static_cast<int>(argp.size()), argp.data());
  (void)serve;

  if (skinsDir.empty()) skinsDir = DefaultSkinsDir();
  o.skinLooks = LoadSkinLooks(skinsDir);
  std::vector<std::string> skins;
  for (const auto& look : o.skinLooks) skins.push_back(look.id);
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. The
  // number only sizes the database pool here: 8 threads give 9 connections unless --db-connections
  // says otherwise.
  unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
  // Has to come before OpenStore(), which may need the folder for a new SQLite file.
  MakeFolderFor(database);
  auto store = OpenStore({.database = database, .connections = dbConnections ? dbConnections : threads + 1});
  if (!store) return 1;
  Board board(*store, skins, topSize);

  // A subcommand converts to true when it was given; at most one can be, so the order of these
  // branches does not matter.
  if (*seed) {
    // The same nonzero seed starts the generator in the same state on each run; 0 draws a fresh
    // one.
    std::mt19937_64 rng(seedValue ? seedValue : std::random_device{}());
    auto players = GeneratePlayers(seedCount, skins, rng);
    if (!store->Upsert(players)) return 1;
    vt::Logf("service: seeded {} players", players.size());
    return 0;
  }
  if (*import) {
    std::ifstream file;
    if (csvPath != "-") {
      // A folder, a device or a FIFO is no players file (and /dev/zero never ends).
      std::error_code ec;
      // With ec set instead of an exception, a missing path also gives false and ends up in this
      // message.
      if (!std::filesystem::is_regular_file(csvPath, ec)) {
        vt::Logf("service: {} is not a regular file; nothing imported", csvPath);
        return 1;
      }
      file.open(csvPath, std::ios::binary);
      if (!file) {
        vt::Logf("service: cannot read {}", csvPath);
        return 1;
      }
    }
    // The file stream stays unopened when "-" selects standard input. Both choices are passed on
    // as a std::istream, so ImportCsv() reads them alike.
    auto r = ImportCsv(*store, csvPath == "-" ? std::cin : file, skins);
    if (r.notCsv) {
      vt::Logf("service: {} is not a CSV file of players; nothing imported", csvPath == "-" ? "the input" : csvPath);
      return 1;
    }
    vt::Logf("service: imported {} players, skipped {} rows", r.imported, r.skipped);
    // The status follows r.ok, not the number of skipped rows.
    return r.ok ? 0 : 1;
  }
  if (*exportCmd) {
    std::ofstream file;
    // Opening empties an existing file before the first row is written.
    if (csvPath != "-") file.open(csvPath);
    // The && keeps ExportCsv() from running when the file could not be opened; both cases share
    // the message below.
    bool ok = (csvPath == "-" || file) && ExportCsv(*store, csvPath == "-" ? std::cout : file);
    if (!ok) vt::Logf("service: export to {} failed", csvPath);
    return ok ? 0 : 1;
  }
  if (*setPoints) {
    auto points = ParsePoints(pointsText);
    if (!points) {
      vt::Logf("service: \"{}\" is not a points count (0 to 2147483647)", pointsText);
      // Status 2 marks a malformed number, before the store is touched; an unknown player or a
      // failed store gives 1.
      return 2;
    }
    switch (store->SetPoints(playerId, *points)) {
      case SetResult::Done: vt::Logf("service: player {} now has {} points", playerId, *points); return 0;
      case SetResult::UnknownPlayer: vt::Logf("service: no player with id {}", playerId); return 1;
      case SetResult::Failed: return 1;
    }
  }
  return Serve(*store, board, o, accessLog, logFormat == "json" ? AccessLog::Format::Json : AccessLog::Format::Text,
               seedIfEmpty);
}
