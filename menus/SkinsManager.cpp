#include "menus/SkinsManager.h"

#include <algorithm>

#include "menus/CatalogueLookup.h"
#include "platform/engine/log.h"
#include "platform/prefs/prefs.h"

namespace vt {

Handle<SkinsManager> SkinsManager::instance;

void SkinsManager::OnCreate() {
  if (!instance) instance = this;
  SetCatalogue(LoadSkins());
  if (skins.empty()) Log("skins: the catalogue is empty; tanks keep their own materials");
}

void SkinsManager::SetCatalogue(std::vector<Skin> records) {
  skins = std::move(records);
  // Unstable on purpose: authored data gives every skin its own orderId.
  std::sort(skins.begin(), skins.end(), [](const Skin& a, const Skin& b) { return a.orderId < b.orderId; });
}

std::vector<Skin> SkinsManager::GetSkinsVideoAvailable() {
  std::vector<Skin> out;
  for (const Skin& s : skins)
    if (s.isVideoSkin && !Prefs().HasKey(s.id)) out.push_back(s);
  return out;
}

void SkinsManager::UnlockSkin(std::string _id) {
  // Skin ids share the key space with the profile: an id from outside that is no skin
  // (say "money") must never become an ownership mark.
  auto known = std::find_if(skins.begin(), skins.end(), [&](const Skin& s) { return s.id == _id; });
  if (known == skins.end()) {
    Logf("skins: cannot unlock \"{}\", no skin of the catalogue has that id", ShortForLog(_id));
    return;
  }
  Prefs().SetInt(_id, 1);
}

bool SkinsManager::CheckIfUnlocked(std::string _id) { return Prefs().HasKey(_id); }

bool ArgFromValue(const Value& v, Skin& out, std::string& err) {
  std::string id;
  if (auto* s = std::get_if<std::string>(&v)) id = *s;
  else if (auto* w = std::get_if<Word>(&v)) id = w->text;
  else return err = "expected a skin id", false;
  if (const Skin* s = FindInCatalogue(id)) return out = *s, true;
  return err = "no skin \"" + id + "\" in the catalogue", false;
}

void SkinsManager::Describe(Fields& f) {
  f("skins", skins);
  f.Op("GetAllSkins", this, &SkinsManager::GetAllSkins);
  f.Op("GetSkinsVideoAvailable", this, &SkinsManager::GetSkinsVideoAvailable);
  f.Op("UnlockSkin", this, &SkinsManager::UnlockSkin);
  f.Op("CheckIfUnlocked", this, &SkinsManager::CheckIfUnlocked);
}

}  // namespace vt
