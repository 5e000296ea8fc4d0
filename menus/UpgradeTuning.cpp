/*
 * Builds the price table for the row of upgrade buttons, starting from built-in values and
 * overlaying what the JSON asset supplies. Each entry is checked on its own, so one bad entry
 * leaves its neighbours' loaded values in place. Callers get a complete table of six whatever
 * state the file is in.
 */
#include "menus/UpgradeTuning.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"

namespace vt {
namespace {

constexpr const char* kTuningFile = "tuning/upgrades.json";

// Leaves `out` untouched on failure. A number written with a fraction, such as 100.0, is not an
// integer to the JSON library and is refused.
bool ReadInt(const nlohmann::json& j, const char* key, int& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  const auto v = it->get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// Row order is not enum order: Life sits at index 1 but has enum value 2, so don't index this
// table by TypePower.
std::array<UpgradeTuning, 6> DefaultUpgradeTuning() {
  return {{{TypePower::Damage, 100, 60, 1},
           {TypePower::Life, 100, 60, 1},
           {TypePower::Critic, 150, 75, 2},
           {TypePower::Spin, 120, 60, 3},
           {TypePower::Shield, 200, 100, 4},
           {TypePower::Money, 250, 125, 5}}};
}

std::array<UpgradeTuning, 6> LoadUpgradeTuning() {
  auto out = DefaultUpgradeTuning();
  const nlohmann::json j = LoadJsonAsset(kTuningFile);
  if (j.empty()) return out;  // LoadJsonAsset has said why
  auto list = j.find("upgrades");
  if (list == j.end() || !list->is_array()) {
    Logf("tuning: {} has no \"upgrades\" list; using the built-in prices", kTuningFile);
    return out;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    if (i >= list->size() || !(*list)[i].is_object()) {
      Logf("tuning: {} lacks upgrade {}; using its built-in prices", kTuningFile, i);
      continue;
    }
    const auto& e = (*list)[i];
    // Work on a copy, so an entry that fails halfway cannot leave a mix of file and built-in
    // values.
    UpgradeTuning t = out[i];
    bool good = true;
    if (auto type = e.find("type"); type != e.end() && type->is_string()) {
      good &= EnumFromName(type->get<std::string>(), t.type);
    } else {
      good = false;
    }
    good &= ReadInt(e, "startPrice", t.startPrice) && ReadInt(e, "pricePlus", t.pricePlus) &&
            ReadInt(e, "levelUnlock", t.levelUnlock);
    if (good) out[i] = t;
    else Logf("tuning: {} upgrade {} is malformed; using its built-in prices", kTuningFile, i);
  }
  return out;
}

}  // namespace vt
