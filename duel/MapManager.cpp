/*
 * Chooses which child of one parent object is visible and remembers the choice in the preferences.
 * Creation runs Draw, which makes the random pick and stores it, then lets the developer switch
 * replace what is shown. ShowPlatform does the switching for both, and ActiveIndex reads the
 * result back from the children themselves.
 */
#include "duel/MapManager.h"

#include <cassert>

#include "core/ProfileKeys.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/prefs/prefs.h"

namespace vt {

int MapManager::DrawIndex(int count, int last) {
  assert(count > 0 && "MapManager::DrawIndex needs at least one arena");
  if (count == 1) return 0;
  int index;
  // Draws again until the index differs from last: with 3 arenas and last 1 the result is 0 or 2.
  // A last outside the range, such as -1, rules nothing out.
  do index = Rng().Range(0, count);
  while (index == last);
  return index;
}

void MapManager::OnCreate() { Draw(); }

void MapManager::Draw() {
  GameObject* parent = maps.get();
  // RandomPlatform uses maps unchecked and DrawIndex needs a count above 0, so both cases end
  // here.
  if (!parent || parent->childCount() == 0) {
    Log("arena: MapManager has no arenas under maps; nothing to show");
    return;
  }
  RandomPlatform();
  // The forced arena only replaces the display; the preference keeps the index that was drawn.
  if (forceMap) {
    assert(mapForce >= 0 && static_cast<size_t>(mapForce) < parent->childCount() &&
           "MapManager.mapForce must name a child of maps");
    ShowPlatform(mapForce);
  }
}

void MapManager::RandomPlatform() {
  const int count = static_cast<int>(maps->childCount());
  // A missing key reads as 0, so the very first draw avoids arena 0 unless the first-run
  // defaults (lastMap = -1) were written first, as the screen controller does.
  const int index = DrawIndex(count, Prefs().GetInt(ProfileKeys::PP_LAST_MAP));
  ShowPlatform(index);
  Prefs().SetInt(ProfileKeys::PP_LAST_MAP, index);
}

void MapManager::ShowPlatform(int _index) {
  GameObject* parent = maps.get();
  if (!parent) return;
  // Hiding all the children first leaves at most one shown, whatever the scene had switched on.
  for (size_t i = 0; i < parent->childCount(); ++i)
    if (GameObject* c = parent->child(i)) c->SetActive(false);
  if (GameObject* c = parent->child(static_cast<size_t>(_index))) c->SetActive(true);
}

int MapManager::ActiveIndex() const {
  GameObject* parent = maps.get();
  if (!parent) return -1;
  for (size_t i = 0; i < parent->childCount(); ++i)
    if (GameObject* c = parent->child(i); c && c->activeSelf()) return static_cast<int>(i);
  return -1;
}

void MapManager::Describe(Fields& f) {
  f("forceMap", forceMap)("mapForce", mapForce)("maps", maps);
  f.Computed("activeMap", [this] { return Json(ActiveIndex()); });
  f.Op("Draw", [this] { Draw(); });
}

}  // namespace vt
