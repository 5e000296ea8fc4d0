#include "menus/PlayerRanking.h"

#include "core/ProfileKeys.h"
#include "menus/CatalogueLookup.h"
#include "platform/engine/log.h"
#include "protocol/text.h"

namespace vt {

void PlayerRanking::SetValues(std::string _name, std::string _ranking, std::string _skin) {
  _name = CutUtf16(_name, kNameUnits);
  if (playerName) playerName->text = _name;
  if (ranking) ranking->text = _ranking;
  const Skin* skin = FindInCatalogue(_skin);
  if (!skin) {
    Logf("ranking: no skin \"{}\" in the catalogue; the row shows \"base\"", ShortForLog(_skin));
    skin = FindInCatalogue(ProfileKeys::BASE_SKIN);
  }
  if (skin && tank) tank->sprite = skin->image;
}

void PlayerRanking::Describe(Fields& f) {
  f("tank", tank)("playerName", playerName)("ranking", ranking);
  f.Op("SetValues", this, &PlayerRanking::SetValues);
}

}  // namespace vt
