#include "menus/SkinManagerPlayer.h"

#include "core/ProfileKeys.h"
#include "platform/engine/log.h"
#include "platform/prefs/prefs.h"

namespace vt {

Handle<SkinManagerPlayer> SkinManagerPlayer::instance;

void SkinManagerPlayer::OnCreate() {
  if (!instance) instance = this;
  if (!Prefs().HasKey(ProfileKeys::PP_CURRENT_SKIN)) Prefs().SetString(ProfileKeys::PP_CURRENT_SKIN, ProfileKeys::BASE_SKIN);
  skins = LoadSkins();
  SetCurrentSkin();
}

// Touches no preference, and a mesh that is not connected is skipped.
void SkinManagerPlayer::ChangeSkinTemporary(const Skin& _skin) {
  if (mesh_Base) mesh_Base->material = _skin.mat_Bottom;
  if (mesh_Torreta) mesh_Torreta->material = _skin.mat_Top;
}

void SkinManagerPlayer::SetSkin(const Skin& _skin) {
  Prefs().SetString(ProfileKeys::PP_CURRENT_SKIN, _skin.id);
  ChangeSkinTemporary(_skin);
}

void SkinManagerPlayer::SetCurrentSkin() {
  const std::string stored = Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN);
  if (const Skin* s = GetSkinById(stored)) {
    ChangeSkinTemporary(*s);
    return;
  }
  const Skin* base = GetSkinById(ProfileKeys::BASE_SKIN);
  Logf("skins: the equipped skin \"{}\" is not in the catalogue; wearing \"base\"", ShortForLog(stored));
  Prefs().SetString(ProfileKeys::PP_CURRENT_SKIN, ProfileKeys::BASE_SKIN);
  if (base) ChangeSkinTemporary(*base);
  else Log("skins: no skin \"base\" in the catalogue; the tank keeps its own materials");
}

// The pointer leads into the skins array, so it must not be kept across a change to that array.
const Skin* SkinManagerPlayer::GetSkinById(const std::string& _id) const {
  for (const Skin& s : skins)
    if (s.id == _id) return &s;
  return nullptr;
}

// Looks the id up before equipping, so an unknown one changes neither the store nor the tank.
void SkinManagerPlayer::SetSkinById(std::string _id) {
  if (const Skin* s = GetSkinById(_id)) SetSkin(*s);
  else Logf("skins: cannot equip \"{}\", no skin of the catalogue has that id", ShortForLog(_id));
}

void SkinManagerPlayer::Describe(Fields& f) {
  f("mesh_Base", mesh_Base)("mesh_Torreta", mesh_Torreta)("skins", skins);
  f.Op("ChangeSkinTemporary", this, &SkinManagerPlayer::ChangeSkinTemporary);
  // By id, as a scenario names a skin; an id of no skin is a log line, as in the game.
  f.Op("SetSkin", this, &SkinManagerPlayer::SetSkinById);
  f.Op("SetCurrentSkin", [this] { SetCurrentSkin(); });
  f.Op("GetSkinById", this, &SkinManagerPlayer::GetSkinById);
}

}  // namespace vt
