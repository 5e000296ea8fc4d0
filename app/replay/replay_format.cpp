/*
 * Converts the parts of a replay to and from JSON and reads a replay file line by line. Each
 * writer is paired with a reader that must use the same keys. The readers forgive gaps, since a
 * missing key leaves the present value or a default, while ReadLines gives up at the first line
 * that is not a JSON object.
 */
#include "app/replay/replay_format.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace vt::replay {

std::string CheckKey(const std::string& path) {
  constexpr std::string_view prefix = "components.";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

Json SettingsJson(const Settings& s) {
  Json j{{"serviceUrl", s.serviceUrl},         {"storeListingUrl", s.storeListingUrl},
         {"makerStoreUrl", s.makerStoreUrl},   {"androidGameId", s.androidGameId},
         {"adsTestMode", s.adsTestMode},       {"adsFailLoads", s.adsFailLoads},
         {"adsVideoSeconds", s.adsVideoSeconds}, {"language", s.language},
         {"reduceMotion", s.reduceMotion},     {"highContrast", s.highContrast},
         {"textScale", s.textScale}};
  j["playerName"] = s.playerName ? Json(*s.playerName) : Json(nullptr);
  j["playerId"] = s.playerId ? Json(*s.playerId) : Json(nullptr);
  return j;
}

// Overlays the recorded settings on `s`: a key that is absent or of another type leaves its field
// as it was.
void ApplySettings(const Json& j, Settings& s) {
  auto text = [&](const char* key, std::string& into) {
    if (j.contains(key) && j[key].is_string()) into = j[key].get<std::string>();
  };
  auto flag = [&](const char* key, bool& into) {
    if (j.contains(key) && j[key].is_boolean()) into = j[key].get<bool>();
  };
  auto number = [&](const char* key, double& into) {
    if (j.contains(key) && j[key].is_number()) into = j[key].get<double>();
  };
  // Unlike the others, a key that is present but not a string clears the field, so a recorded null
  // name replaces one already set.
  auto optional = [&](const char* key, std::optional<std::string>& into) {
    if (j.contains(key)) into = j[key].is_string() ? std::optional(j[key].get<std::string>()) : std::nullopt;
  };
  text("serviceUrl", s.serviceUrl);
  text("storeListingUrl", s.storeListingUrl);
  text("makerStoreUrl", s.makerStoreUrl);
  text("androidGameId", s.androidGameId);
  flag("adsTestMode", s.adsTestMode);
  flag("adsFailLoads", s.adsFailLoads);
  number("adsVideoSeconds", s.adsVideoSeconds);
  text("language", s.language);
  flag("reduceMotion", s.reduceMotion);
  flag("highContrast", s.highContrast);
  number("textScale", s.textScale);
  optional("playerName", s.playerName);
  optional("playerId", s.playerId);
}

Json ClockJson(const TimeState& t) {
  return {{"frame", t.frame},       {"time", t.time},
          {"deltaTime", t.deltaTime}, {"physicsSteps", t.physicsSteps},
          {"fixedFrames", t.fixedFrames}, {"targetFrameRate", t.targetFrameRate}};
}

TimeState ClockFrom(const Json& j) {
  TimeState t;
  // Without a recorded frame the clock stands at -1, so the next frame, which the player looks up
  // as frame() + 1, is 0.
  t.frame = j.value("frame", int64_t{-1});
  t.time = j.value("time", 0.0);
  t.deltaTime = j.value("deltaTime", 0.0);
  t.physicsSteps = j.value("physicsSteps", int64_t{0});
  t.fixedFrames = j.value("fixedFrames", true);
  t.targetFrameRate = j.value("targetFrameRate", 60);
  return t;
}

Json RngJson(const std::array<uint64_t, 4>& state) {
  Json j = Json::array();
  // Padded hex text keeps all 64 bits, which a reader that holds JSON numbers as doubles would
  // round.
  for (uint64_t w : state) j.push_back(fmt::format("{:016x}", w));
  return j;
}

std::array<uint64_t, 4> RngFrom(const Json& j) {
  std::array<uint64_t, 4> s{};
  // A short array leaves the remaining words zero, and entries past the fourth are ignored.
  for (size_t i = 0; i < 4 && j.is_array() && i < j.size(); ++i)
    if (j[i].is_string()) s[i] = std::stoull(j[i].get<std::string>(), nullptr, 16);
  return s;
}

bool ReadLines(const std::string& path, std::vector<Json>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = fmt::format("cannot read {}", path);
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Blank lines are skipped but still counted, so `n` in an error is the line an editor shows.
    if (line.empty()) continue;
    // With exceptions turned off, bad text comes back as a discarded value, tested next.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      error = fmt::format("{}:{}: not a JSON object", path, n);
      return false;
    }
    lines.push_back(std::move(j));
  }
  return true;
}

std::string NumberedPath(const std::string& path, int match) {
  if (match <= 1) return path;
  const std::filesystem::path p(path);
  // "out/run.jsonl" with match 2 becomes "out/run-2.jsonl".
  return (p.parent_path() / fmt::format("{}-{}{}", p.stem().string(), match, p.extension().string())).string();
}

}  // namespace vt::replay
