#pragma once
// Finding a skin of the running scene's catalogue by id. Ids double as preference keys, so
// every ownership write checks here first: an id that is no skin never becomes a key.
#include <string_view>

#include "menus/Skin.h"
#include "menus/SkinsManager.h"

namespace vt {

// The first catalogue skin with exactly this id, or null (also when there is no catalogue).
inline const Skin* FindInCatalogue(std::string_view id) {
  SkinsManager* catalogue = SkinsManager::instance.get();
  if (!catalogue) return nullptr;
  for (const Skin& s : catalogue->GetAllSkins())
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace vt
