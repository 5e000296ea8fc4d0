#pragma once
// The ids of the game's skin catalogue, which the service hands out with names and
// gives to seeded players.
#include <string>
#include <vector>

namespace vt::server {

// The "id" of every *.json record in `dir`, in "orderId" order. A record that is not a
// JSON object with a string "id" usable in an answer is skipped with a log line; with no
// usable record the catalogue is the single id "base".
std::vector<std::string> LoadSkinIds(const std::string& dir);

// Where the game's skins are when no folder is given: next to an installed executable
// (../share/vortank/skins), else the source tree's assets/skins.
std::string DefaultSkinsDir();

}  // namespace vt::server
