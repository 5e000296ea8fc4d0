#pragma once
// The app's settings and folders.
//
// Folders follow the XDG base directories, each with a vortank/ subfolder made on demand:
// config (settings.json), data (the preference store), cache (the share picture) and state
// (the log, crash traces, window size). A data-dir override puts all four under one folder.
//
// Settings come from settings.json in the config folder, then environment variables
// (VORTANK_SERVICE_URL, VORTANK_STORE_URL, VORTANK_MAKER_URL, VORTANK_ADS_GAME_ID,
// VORTANK_ADS_TEST_MODE, VORTANK_ADS_FAIL_LOADS, VORTANK_PLAYER_NAME, VORTANK_PLAYER_ID,
// VORTANK_LANGUAGE, VORTANK_RENDERER, VORTANK_QUALITY, VORTANK_RENDER_SCALE,
// VORTANK_REDUCE_MOTION, VORTANK_TEXT_SCALE,
// VORTANK_HIGH_CONTRAST),
// then command-line options. A malformed file is a log line and the defaults.
#include <optional>
#include <string>

namespace vt {

struct Folders {
  std::string config, data, cache, state;
};

// Resolves the four folders (from the environment, or all under `dataDir` when given) and
// makes them. A folder that cannot be made is a log line; `ok` reports it.
Folders ResolveFolders(const std::string& dataDir, bool& ok);
const Folders& TheFolders();
// Takes the profile's lock (vortank.lock in the state folder) for the rest of the process;
// false when another game holds it. The kernel lets go of it however the holder ends.
bool LockProfile(const std::string& stateDir);
void SetFolders(const Folders& f);

struct Settings {
  std::string serviceUrl = "http://127.0.0.1:8765";
  std::string storeListingUrl = "https://play.example.com/store/apps/details?id=com.vortank.game";
  std::string makerStoreUrl = "https://play.example.com/store/apps/dev?id=vortank-studio";
  std::string androidGameId = "5511000";
  std::string iosGameId = "5511001";
  bool adsTestMode = true;
  bool adsFailLoads = false;        // desktop stand-in: every ad load fails (to try no-reward paths)
  double adsVideoSeconds = 4;       // desktop stand-in: length of the pretend video
  std::optional<std::string> playerName;
  std::optional<std::string> playerId;
  std::string language;             // "" for the locale's (see strings.h)
  std::string renderer = "gl33";    // "gl33", or "gles3": OpenGL ES 3.0 through the same renderer
  // The frame's anti-aliasing and shadow: "high" (4x multisampling, a soft shadow), "low"
  // (an edge-blending pass, a smaller shadow map with one filtered tap) or "auto" (low on
  // a software renderer, high on graphics hardware).
  std::string quality = "auto";
  // The 3D scene's share of the window's resolution on the low-quality frame, scaled up to
  // the window (the UI stays whole): 0.5 to 1, or 0 for automatic (kAutoRenderScale when
  // "auto" quality finds a software renderer, else 1). The high frame is always whole.
  double renderScale = 0;
  bool reduceMotion = false;        // the panels' pop-ins, wiggles and slides become short fades
  bool highContrast = false;        // rings and life bars told apart by lightness and pattern, not hue
  double textScale = 1;             // 1 to 1.5: every text larger, still fitted to its box
};

constexpr double kMinTextScale = 1, kMaxTextScale = 1.5;
constexpr double kMinRenderScale = 0.5, kAutoRenderScale = 0.75;

// Reads settings.json at `path` (a missing file is fine; a malformed one is a log line)
// and applies environment overrides.
Settings LoadSettings(const std::string& path);
const Settings& TheSettings();
Settings& MutableSettings();

// The assets folder: VT_ASSETS_DIR when set, else <prefix>/share/vortank next to an
// installed binary (<prefix>/bin), else the source tree's assets/.
std::string AssetsDir();

// The version string the build declares.
const char* AppVersion();

}  // namespace vt
