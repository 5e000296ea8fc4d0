#pragma once
// The game's skin catalogue: the ids the service hands out with names and gives to
// seeded players, and the colours the leaderboard page shows them by.
#include <string>
#include <vector>

namespace vt::server {

struct SkinLook {
  std::string id;
  std::string hull, turret;  // "#rrggbb": the colours of mat_Bottom and mat_Top
};

// The records as LoadSkinIds() reads them, with their colours; a colour that is not
// "#rrggbb" reads as grey.
std::vector<SkinLook> LoadSkinLooks(const std::string& dir);

// The "id" of every *.json record in `dir`, in "orderId" order. A record that is not a
// JSON object with a string "id" usable in an answer is skipped with a log line; with no
// usable record the catalogue is the single id "base".
std::vector<std::string> LoadSkinIds(const std::string& dir);

// Where the game's skins are when no folder is given: next to an installed executable
// (../share/vortank-service/skins or ../share/vortank/skins), else the source tree's assets/skins.
std::string DefaultSkinsDir();

}  // namespace vt::server
