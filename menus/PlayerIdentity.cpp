#include "menus/PlayerIdentity.h"

#include <algorithm>

#include "core/ProfileKeys.h"
#include "menus/Skin.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"
#include "protocol/text.h"

namespace vt {
namespace {

constexpr size_t kMaxIdBytes = 64;

void Store(const std::string& key, const std::string& value) {
  // An unchanged value is neither written nor logged again.
  if (Prefs().HasKey(key) && Prefs().GetString(key) == value) return;
  Prefs().SetString(key, value);
  Logf("identity: {} set from the settings", key);
}

}  // namespace

std::optional<std::string> CleanPlayerName(const std::string& name) {
  std::string s = RemoveHidden(CutUtf16(name, name.size()));  // the cut only replaces invalid UTF-8
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  return CutUtf16(s, kNameUnits);
}

std::optional<std::string> CleanPlayerId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdBytes) return std::nullopt;
  // Text never has more UTF-16 units than UTF-8 bytes, so this cut cannot shorten it; a difference
  // means invalid bytes were replaced.
  if (CutUtf16(id, id.size()) != id) return std::nullopt;
  if (std::any_of(id.begin(), id.end(), [](unsigned char c) { return IsControl(c); })) return std::nullopt;
  return id;
}

void ApplyPlayerIdentity(const Settings& settings) {
  if (settings.playerName) {
    if (auto name = CleanPlayerName(*settings.playerName)) Store(ProfileKeys::PP_USER_NAME, *name);
    else Logf("identity: the player name \"{}\" from the settings is unusable; not stored", ShortForLog(*settings.playerName));
  }
  if (settings.playerId) {
    if (auto id = CleanPlayerId(*settings.playerId)) Store(ProfileKeys::PP_USER_ID, *id);
    else Logf("identity: the player id \"{}\" from the settings is unusable (empty, over {} bytes or not text); not stored",
              ShortForLog(*settings.playerId), kMaxIdBytes);
  }
}

void ApplyPlayerIdentity() { ApplyPlayerIdentity(TheSettings()); }

}  // namespace vt
