#pragma once
// The player's display name and id come from the settings (settings.json "playerName" /
// "playerId", VORTANK_PLAYER_NAME / VORTANK_PLAYER_ID); the game itself never makes them
// up. ApplyPlayerIdentity copies the ones the settings give into the store keys
// `userName` and `userId`, which the matchmaking and ranking panels read. A setting that
// is absent leaves its key as it is (the store never forgets a key); an unusable one is a
// log line and is not written.
//
// Call it once after the preference store is open and the settings are loaded, before
// the first game scene loads.
#include <optional>
#include <string>

namespace vt {

struct Settings;

// The display name: valid UTF-8, no control, bidirectional or zero-width characters (the
// service drops the same), surrounding whitespace trimmed,
// cut to the 15 UTF-16 units a name card shows. nullopt when nothing is left.
std::optional<std::string> CleanPlayerName(const std::string& name);
// The id: valid UTF-8 without control characters, at most 64 bytes (the request carries
// it percent-encoded). nullopt when empty or longer.
std::optional<std::string> CleanPlayerId(const std::string& id);

void ApplyPlayerIdentity(const Settings& settings);
void ApplyPlayerIdentity();  // with TheSettings()

}  // namespace vt
