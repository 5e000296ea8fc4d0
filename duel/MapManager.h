#pragma once
// Picks the arena of each match: one child of `maps` is shown, never the same one twice in
// a row (the last one is kept in the preference key "lastMap"). Runs in its creation step,
// so the arena is in place before any first-frame step sets up the match.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace vt {

class MapManager : public Component {
  VT_COMPONENT(MapManager)
 public:
  bool forceMap = false;  // developer switch: show `mapForce` instead of the drawn arena
  int mapForce = 0;
  Handle<GameObject> maps;

  void OnCreate() override;
  // Besides the fields, the dump shows "activeMap" (the shown child, -1 for none). The
  // runner can call "Draw", the whole creation-step draw, after setting the switches.
  void Describe(Fields& f) override;

  // The index a no-repeat draw over `count` arenas yields after `last`. With one arena it
  // is 0 at once: the draw cannot avoid the last one and would spin for ever.
  static int DrawIndex(int count, int last);

 private:
  void Draw();
  void RandomPlatform();
  void ShowPlatform(int _index);
  int ActiveIndex() const;
};

}  // namespace vt
