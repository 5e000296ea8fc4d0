#pragma once
// The duel's camera: it looks down on the arena at the tuning's pitch and target, from as
// close as it can while the whole floor and every place a tank can be stay in view.
#include <glm/glm.hpp>
#include <vector>

#include "duel/DuelTuning.h"

namespace vt {

class GameObject;

// What must stay in view: the floor's corners widened by a tank's radius (a tank in a
// corner, with its ring), on the floor and at the height of its turret.
std::vector<glm::vec3> DuelFramePoints(const DuelTuning& t);

// Turns and places `cam` (which carries the Camera) for a view of that width/height.
void PlaceDuelCamera(GameObject& cam, const DuelTuning& t, float aspect);

}  // namespace vt
