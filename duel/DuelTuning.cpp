/*
 * Turns a JSON asset into a DuelTuning whose fields always hold a value. LoadDuelTuning fetches
 * the asset and hands it to ParseDuelTuning, which starts from the defaults and lets a Reader
 * overwrite them field by field. A bad field is logged and skipped without affecting the others,
 * so a partly wrong file still applies its good values.
 */
#include "duel/DuelTuning.h"

#include "platform/engine/assets.h"
#include "platform/engine/log.h"

#include <algorithm>

namespace vt {
namespace {

// Overloads on the output type choose the check and conversion, so a field's C++ type decides what
// JSON it accepts. It holds references only, so the JSON and the source name must outlive it.
struct Reader {
  const nlohmann::json& j;
  const std::string& source;

  void Bad(const char* key, const char* want) { Logf("tuning: {} field \"{}\" is not {}; using the default", source, key, want); }

  void operator()(const char* key, float& out) {
    // An absent key is normal and not logged. The test must also come first, because operator[] on
    // a const JSON object requires the key to exist.
    if (!j.contains(key)) return;
    if (j[key].is_number()) out = j[key].get<float>();
    else Bad(key, "a number");
  }
  void operator()(const char* key, glm::vec3& out) {
    if (!j.contains(key)) return;
    const auto& a = j[key];
    // All three elements are checked before any is written, so a bad one leaves the whole default
    // vector in place.
    if (a.is_array() && a.size() == 3 && a[0].is_number() && a[1].is_number() && a[2].is_number())
      out = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
    else Bad(key, "an array of three numbers");
  }
  // Colours as [r, g, b] or [r, g, b, a] in 0..255.
  void operator()(const char* key, Color& out) {
    if (!j.contains(key)) return;
    const auto& a = j[key];
    const bool ok = a.is_array() && (a.size() == 3 || a.size() == 4) &&
                    std::all_of(a.begin(), a.end(), [](const nlohmann::json& v) { return v.is_number(); });
    if (!ok) return Bad(key, "a colour [r, g, b(, a)] in 0..255");
    // Out-of-range channels are clamped, not rejected, and fractions are cut off: 300 becomes 255,
    // -5 becomes 0 and 12.9 becomes 12.
    auto c = [&](size_t i) { return std::clamp(a[i].get<int>(), 0, 255); };
    // Three channels mean an opaque colour, even where the default has another alpha.
    out = Color::FromBytes(c(0), c(1), c(2), a.size() == 4 ? c(3) : 255);
  }
};

}  // namespace

DuelTuning ParseDuelTuning(const nlohmann::json& json, const std::string& source) {
  DuelTuning t;
  if (!json.is_object()) {
    Logf("tuning: {} is not a JSON object; using the built-in duel values", source);
    return t;
  }
  Reader r{json, source};
  r("arenaWidth", t.arenaWidth);
  r("arenaDepth", t.arenaDepth);
  r("wallHeight", t.wallHeight);
  r("wallThickness", t.wallThickness);
  r("floorColor", t.floorColor);
  r("floorAltColor", t.floorAltColor);
  r("wallColor", t.wallColor);
  r("skyColor", t.skyColor);
  r("cameraPitch", t.cameraPitch);
  r("cameraDistance", t.cameraDistance);
  r("cameraFov", t.cameraFov);
  r("cameraTarget", t.cameraTarget);
  r("playerStart", t.playerStart);
  r("enemyStart", t.enemyStart);
  r("tankSpeed", t.tankSpeed);
  r("tankRadius", t.tankRadius);
  r("turretMass", t.turretMass);
  r("playerHull", t.playerHull);
  r("playerTop", t.playerTop);
  r("enemyHull", t.enemyHull);
  r("enemyTop", t.enemyTop);
  r("barrelColor", t.barrelColor);
  r("barrelCriticColor", t.barrelCriticColor);
  r("shieldColor", t.shieldColor);
  r("bulletVelocity", t.bulletVelocity);
  r("bulletCriticVelocity", t.bulletCriticVelocity);
  r("bulletRadius", t.bulletRadius);
  r("lifeBarHeight", t.lifeBarHeight);
  r("lifeColorPlayer", t.lifeColorPlayer);
  r("lifeColorEnemy", t.lifeColorEnemy);
  r("damageBarColor", t.damageBarColor);
  r("barFrameColor", t.barFrameColor);
  r("damageNormal", t.damageNormal);
  r("damageCritic", t.damageCritic);
  return t;
}

DuelTuning LoadDuelTuning() {
  const std::string path = "tuning/duel.json";
  nlohmann::json j = LoadJsonAsset(path);
  // An empty object would parse to the same defaults without a word; this branch exists to log it.
  // Anything that is not an object goes on to ParseDuelTuning, which logs that case itself.
  if (j.is_object() && j.empty()) {
    Logf("tuning: no duel values from {}; using the built-in ones", path);
    return DuelTuning{};
  }
  return ParseDuelTuning(j, path);
}

}  // namespace vt
