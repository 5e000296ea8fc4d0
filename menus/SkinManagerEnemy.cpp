#include "menus/SkinManagerEnemy.h"

#include <algorithm>

#include "core/ProfileKeys.h"
#include "menus/SkinsManager.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/prefs/prefs.h"

namespace vt {

int SkinManagerEnemy::DrawPosition(Random& rng) {
  const int a = rng.Range(0, 100);
  if (a < 75) {
    const int b = rng.Range(0, 100);
    return b < 50 ? 0 : rng.Range(1, 9);
  }
  if (a < 95) return rng.Range(9, 18);
  return rng.Range(18, 27);
}

void SkinManagerEnemy::SetSkin(std::string _skin) {
  if (!SkinsManager::instance) {
    Log("skins: no catalogue in this scene; the opponent keeps its own materials");
    return;
  }
  const std::vector<Skin>& all = SkinsManager::instance->GetAllSkins();
  if (all.empty()) return;  // the catalogue said so when it loaded

  // The two tanks must never look alike: the player's own skin is drawn again.
  const std::string worn = Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN);
  const Skin* skin = nullptr;
  if (!_skin.empty() && _skin == worn) {
    Logf("skins: the opponent's skin \"{}\" is the player's own; drawing another", ShortForLog(_skin));
  } else if (!_skin.empty()) {
    auto it = std::find_if(all.begin(), all.end(), [&](const Skin& s) { return s.id == _skin; });
    if (it != all.end()) skin = &*it;
    else Logf("skins: the opponent's skin \"{}\" is not in the catalogue; drawing one", ShortForLog(_skin));
  }
  // A draw that lands on the player's skin is drawn again; the catalogue holds at most one
  // such skin, so a few draws settle it, and the first other skin ends a run of bad luck.
  for (int draws = 0; !skin && draws < kMaxDraws; ++draws) {
    int position = DrawPosition(Rng());
    if (position >= static_cast<int>(all.size())) {
      if (draws == 0) Logf("skins: the catalogue has {} skins, fewer than the draw's 27; wearing the last", all.size());
      position = static_cast<int>(all.size()) - 1;
    }
    if (all[position].id != worn) skin = &all[position];
  }
  if (!skin) {
    auto other = std::find_if(all.begin(), all.end(), [&](const Skin& s) { return s.id != worn; });
    skin = other != all.end() ? &*other : &all.front();  // a catalogue of one skin leaves no choice
  }
  if (tankBase) tankBase->material = skin->mat_Bottom;
  if (tankTorreta) tankTorreta->material = skin->mat_Top;
  appliedSkin = skin->id;
}

void SkinManagerEnemy::Describe(Fields& f) {
  f("tankBase", tankBase)("tankTorreta", tankTorreta)("appliedSkin", appliedSkin);
  f.Op("SetSkin", this, &SkinManagerEnemy::SetSkin);
}

}  // namespace vt
