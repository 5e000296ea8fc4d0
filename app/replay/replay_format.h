#pragma once
// The replay file: JSON lines, described in docs/replays.md. The first line is the header
// (what the match started from), then one line per input, press, answer, block of frame
// hashes and part check, and a last line with the final state.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/reflect.h"
#include "platform/engine/settings.h"

namespace vt::replay {

constexpr int kFormat = 1;
// Frames whose hashes share one line, and the spacing of the part checks between inputs.
constexpr int kBlockFrames = 60;
// Digits of each frame's hash: enough that a parted state shows on the frame it parts.
constexpr int kFrameHashDigits = 6;

// Lines are written with their members in this order: "f" first, then what happened.
using Line = nlohmann::ordered_json;

// A part check's member for a state part: the dump path without "components.".
std::string CheckKey(const std::string& path);

Json SettingsJson(const Settings& s);
void ApplySettings(const Json& j, Settings& s);

Json ClockJson(const TimeState& t);
TimeState ClockFrom(const Json& j);

Json RngJson(const std::array<uint64_t, 4>& state);
std::array<uint64_t, 4> RngFrom(const Json& j);

// Reads the file's lines; false with `error` (naming the line) when one is not JSON.
bool ReadLines(const std::string& path, std::vector<Json>& lines, std::string& error);

// The first match to `path`, later ones beside it: "run.jsonl", "run-2.jsonl", ...
std::string NumberedPath(const std::string& path, int match);

}  // namespace vt::replay
