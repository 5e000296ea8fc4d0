/*
 * Works out the four per-user folders, lets one process at a time hold the profile through a lock
 * file, and builds the game's settings. A setting passes through layers: the struct's default,
 * then the JSON file, then the environment, and last a range check, so the environment beats the
 * file and is checked as well. LoadSettings stores its result in the process-wide copy, while
 * ResolveFolders only returns its result and the caller must pass it to SetFolders. Neither copy
 * is guarded by a mutex.
 */
#include "platform/engine/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/files.h"
#include "platform/engine/log.h"

namespace vt {
namespace fs = std::filesystem;

namespace {
Folders gFolders;
Settings gSettings;

// A relative value is ignored, as the base-directory rules say: it would put the files
// wherever the game happened to be started.
std::string XdgDir(const char* var, const char* fallbackUnderHome) {
  // An empty variable counts as unset. With XDG_CONFIG_HOME unset and HOME=/home/u, the fallback
  // ".config" gives /home/u/.config; without HOME it gives /tmp/.config.
  if (const char* v = std::getenv(var); v && *v) {
    if (*v == '/') return v;
    Warnf("folders: {}=\"{}\" is not an absolute path; using the default", var, v);
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallbackUnderHome;
}

// A directory that already exists is success: create_directories sets the error code only on a
// real failure.
bool Make(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Warnf("folders: cannot make {}: {}", dir, ec.message());
    return false;
  }
  return true;
}
}  // namespace

// False only when the lock is held elsewhere; every other failure is logged and returns true, so a
// file system without locks does not stop the game. The state directory must exist by now, or the
// open fails and nothing is locked.
bool LockProfile(const std::string& stateDir) {
  const std::string path = stateDir + "/vortank.lock";
  // Left open on purpose: the lock lasts as long as the process.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Logf("folders: cannot open {}: {}; going on without the lock", path, std::strerror(errno));
    return true;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its holder to
  // exit.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    if (!held) Logf("folders: cannot lock {}: {}; going on without it", path, std::strerror(errno));
    close(fd);
    return !held;
  }
  // Written only once the lock is ours, so a process that loses leaves the holder's pid intact.
  // Without the truncation, "99" written over "12345" would leave "45" on a second line.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || write(fd, pid.data(), pid.size()) < 0) Logf("folders: cannot write {}", path);
  return true;
}

// A non-empty dataDir puts all four folders under it and the XDG variables are not read.
Folders ResolveFolders(const std::string& dataDir, bool& ok) {
  Folders f;
  if (!dataDir.empty()) {
    f = {dataDir + "/config", dataDir + "/data", dataDir + "/cache", dataDir + "/state"};
  } else {
    f.config = XdgDir("XDG_CONFIG_HOME", ".config") + "/vortank";
    f.data = XdgDir("XDG_DATA_HOME", ".local/share") + "/vortank";
    f.cache = XdgDir("XDG_CACHE_HOME", ".cache") + "/vortank";
    f.state = XdgDir("XDG_STATE_HOME", ".local/state") + "/vortank";
  }
  // A single & does not short-circuit, so all four folders are tried and each failure gets its own
  // warning.
  ok = Make(f.config) & Make(f.data) & Make(f.cache) & Make(f.state);
  return f;
}

const Folders& TheFolders() { return gFolders; }
void SetFolders(const Folders& f) { gFolders = f; }

namespace {
// An unset or empty variable keeps the value so far, so the environment can replace a setting but
// cannot blank it.
void ApplyEnv(Settings& s) {
  auto str = [](const char* var, std::string& into) {
    if (const char* v = std::getenv(var); v && *v) into = v;
  };
  auto flag = [](const char* var, bool& into) {
    // Any other text, "yes" or "TRUE" included, turns the flag off.
    if (const char* v = std::getenv(var); v && *v) into = std::string(v) == "1" || std::string(v) == "true";
  };
  auto opt = [](const char* var, std::optional<std::string>& into) {
    if (const char* v = std::getenv(var); v && *v) into = v;
  };
  str("VORTANK_SERVICE_URL", s.serviceUrl);
  str("VORTANK_STORE_URL", s.storeListingUrl);
  str("VORTANK_MAKER_URL", s.makerStoreUrl);
  str("VORTANK_ADS_GAME_ID", s.androidGameId);
  flag("VORTANK_ADS_TEST_MODE", s.adsTestMode);
  flag("VORTANK_ADS_FAIL_LOADS", s.adsFailLoads);
  opt("VORTANK_PLAYER_NAME", s.playerName);
  opt("VORTANK_PLAYER_ID", s.playerId);
  str("VORTANK_LANGUAGE", s.language);
  str("VORTANK_RENDERER", s.renderer);
  str("VORTANK_QUALITY", s.quality);
  flag("VORTANK_REDUCE_MOTION", s.reduceMotion);
  flag("VORTANK_HIGH_CONTRAST", s.highContrast);
  auto number = [](const char* var, double& into) {
    if (const char* v = std::getenv(var); v && *v) {
      char* end = nullptr;
      const double k = std::strtod(v, &end);
      // The whole text must be a number: "1.5x" stops at the x and is ignored. strtod also accepts
      // "nan" and "inf", which Check has to deal with.
      if (end != v && *end == 0) into = k;
      else Logf("settings: {} \"{}\" is not a number; ignored", var, v);
    }
  };
  number("VORTANK_TEXT_SCALE", s.textScale);
  number("VORTANK_RENDER_SCALE", s.renderScale);
}

// Values out of their range are a log line and the nearest good value.
void Check(Settings& s) {
  if (s.renderer != "gl33" && s.renderer != "gles3") {
    Logf("settings: renderer \"{}\" is neither gl33 nor gles3; using gl33", s.renderer);
    s.renderer = "gl33";
  }
  if (s.quality != "auto" && s.quality != "low" && s.quality != "high") {
    Logf("settings: quality \"{}\" is none of auto, low, high; using auto", s.quality);
    s.quality = "auto";
  }
  // Written as a negated range because NaN fails every comparison and so lands in here; std::clamp
  // would hand NaN back, hence the separate test.
  if (!(s.textScale >= kMinTextScale && s.textScale <= kMaxTextScale)) {
    const double k = std::isnan(s.textScale) ? kMinTextScale : std::clamp(s.textScale, kMinTextScale, kMaxTextScale);
    Logf("settings: textScale {} is outside {} to {}; using {}", s.textScale, kMinTextScale, kMaxTextScale, k);
    s.textScale = k;
  }
  // 0 is automatic; below zero (or not a number) too, a share too small is the smallest.
  if (s.renderScale != 0 && !(s.renderScale >= kMinRenderScale && s.renderScale <= 1)) {
    // So -0.5 becomes 0 and 3 becomes 1.
    const double k = std::isnan(s.renderScale) || s.renderScale < 0 ? 0 : std::clamp(s.renderScale, kMinRenderScale, 1.0);
    Logf("settings: renderScale {} is neither 0 nor within {} to 1; using {}", s.renderScale, kMinRenderScale, k);
    s.renderScale = k;
  }
}

// A missing key or a wrong type leaves `into` as it was, since get throws before the assignment.
// Catching here keeps one bad field from costing the rest of the file.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& into, const std::string& path) {
  if (!j.contains(key)) return;
  try {
    into = j.at(key).get<T>();
  } catch (const std::exception&) {
    Warnf("settings: {} in {} has the wrong type; using {}", key, path, "the default");
  }
}

}  // namespace

Settings LoadSettings(const std::string& path) {
  Settings s;
  if (std::string text; ReadRegularFile(path, text, "settings", "the defaults")) {
    try {
      nlohmann::json j = nlohmann::json::parse(text);
      // Without this an array or a bare number would pass silently, because contains() is false
      // for anything but an object.
      if (!j.is_object()) throw std::runtime_error("not a JSON object");
      Read(j, "serviceUrl", s.serviceUrl, path);
      Read(j, "storeListingUrl", s.storeListingUrl, path);
      Read(j, "makerStoreUrl", s.makerStoreUrl, path);
      Read(j, "androidGameId", s.androidGameId, path);
      Read(j, "iosGameId", s.iosGameId, path);
      Read(j, "adsTestMode", s.adsTestMode, path);
      Read(j, "adsFailLoads", s.adsFailLoads, path);
      Read(j, "adsVideoSeconds", s.adsVideoSeconds, path);
      Read(j, "language", s.language, path);
      Read(j, "renderer", s.renderer, path);
      Read(j, "quality", s.quality, path);
      Read(j, "renderScale", s.renderScale, path);
      Read(j, "reduceMotion", s.reduceMotion, path);
      Read(j, "highContrast", s.highContrast, path);
      Read(j, "textScale", s.textScale, path);
      std::string name, id;
      // Read through a plain string, and only when the key is there, so an absent key leaves the
      // optional untouched.
      if (j.contains("playerName")) {
        Read(j, "playerName", name, path);
        s.playerName = name;
      }
      if (j.contains("playerId")) {
        Read(j, "playerId", id, path);
        s.playerId = id;
      }
    } catch (const std::exception& e) {
      Warnf("settings: {} is malformed ({}); using the defaults", path, e.what());
      s = Settings{};
    }
  }
  // Also runs when the file is absent or malformed. Check must come last, as it covers both
  // sources.
  ApplyEnv(s);
  Check(s);
  gSettings = s;
  return s;
}

const Settings& TheSettings() { return gSettings; }
// Changes made through this skip Check and show at once to everyone holding the TheSettings
// reference.
Settings& MutableSettings() { return gSettings; }

std::string AssetsDir() {
  // Read anew at each call and returned without testing that it exists; the installed location
  // below is worked out once.
  if (const char* v = std::getenv("VT_ASSETS_DIR"); v && *v) return v;
  // Installed: <prefix>/bin/vortank finds <prefix>/share/vortank, wherever the prefix is.
  static const std::string installed = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    // /opt/x/bin/vortank gives /opt/x/share/vortank.
    const fs::path dir = exe.parent_path().parent_path() / "share" / "vortank";
    // The tuning folder must be there too; otherwise the result is empty and the path fixed at
    // build time is used.
    return fs::is_directory(dir / "tuning", ec) ? dir.string() : std::string();
  }();
  return installed.empty() ? VT_SOURCE_ASSETS : installed;
}

const char* AppVersion() { return VT_VERSION; }

}  // namespace vt
