#pragma once
// The arenas and their scenery: three themed arenas under "maps" (one shown per match by
// the MapManager on "mapManager"), each with the same walled floor, a cloud band, a
// scrolling strip at its far edge and its own props; the pulsing attention mark; the
// followers that track the player's tank.
#include <glm/glm.hpp>

namespace vt {

class GameObject;
class Scene;

// Makes "mapManager" (with its MapManager) and "maps" with the arenas as children, and
// returns "maps". Call it where the arena belongs in the creation order: the draw runs in
// MapManager's creation step, after the screen controller's first-run defaults.
GameObject& BuildArenas(Scene& scene);

// A red "!" mark at `pos` (canvas units) under a UI object, pulsing through Exclamacion.
// Named "exclamation"; rename it to what the panel calls it.
GameObject& BuildExclamationMark(Scene& scene, GameObject& parent, glm::vec2 pos);

// A camera drone over the far wall that follows `target` along x and keeps facing the
// middle (FollowPlayer), and a floor ring that trails it (SuperFollow). Returns their
// parent, "followers".
GameObject& BuildFollowers(Scene& scene, GameObject& target);

}  // namespace vt
