#pragma once
// Plays a scenario file against the real game code with no window and no audio device.
// Exit codes: 0 when every expectation held, 1 at the first that failed (after printing
// its line, the expectation and the actual value), 2 on a malformed file.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/engine/reflect.h"

namespace vt::scenario {

struct Hooks {
  // The boot scene's splash: seconds until its animation reports its end, or nullopt for never.
  std::function<void(std::optional<double>)> setSplash;
  // Members the game adds to the dump (listenerVolume, vibratorActive, ...).
  std::function<void(Json&)> dumpExtras;
  // Scene loaded by a bare `start`.
  std::string bootScene = "boot";
};

int RunFile(const std::string& path, std::ostream& out, const Hooks& hooks);
int RunText(const std::string& text, const std::string& name, std::ostream& out, const Hooks& hooks);

// Gives the plain field a path names (as `set` does) a value in the running scene; false,
// with `error` saying why, when the path names nothing or the value does not fit.
bool SetPath(const std::string& path, const Value& v, std::string& error);

// The whole state as one JSON object (the `dump` command).
Json DumpState(const std::string& label, const Hooks& hooks);
// Pieces of it, as they appear there: the store under "prefs", one component in its
// type's list under "components".
Json DumpPrefs();
Json DumpComponent(Component& c);

}  // namespace vt::scenario
