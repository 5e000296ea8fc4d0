#pragma once
// The tank as the player sees it, in the duel, on the start screen and in the pictures of
// the skins: a frustum hull over a darker skirt, a round turret with its hatch, and the
// barrel. One construction for all of them, so a skin's picture is the tank it dresses.
// Only what is drawn: the duel adds its colliders, bodies and effects to these objects.
#include "platform/engine/render_components.h"

namespace vt {

class GameObject;
class Scene;
struct DuelTuning;
struct Skin;

struct TankModel {
  GameObject* base = nullptr;    // "baseCylindre"
  MeshRenderer* hull = nullptr;  // wears the skin's mat_Bottom
  GameObject* turret = nullptr;  // "torreta", the turret that flies off on a kill
  MeshRenderer* top = nullptr;   // wears the skin's mat_Top
  MeshRenderer* barrel = nullptr;
};

// Under `tank` (the object that spins); the hull and top start in `hullMat` and `topMat`.
TankModel BuildTankModel(Scene& s, GameObject& tank, const DuelTuning& t, MaterialRef hullMat, MaterialRef topMat);

// Puts the skin's two materials on the model, as the skin managers do in the duel.
void Dress(const TankModel& model, const Skin& skin);

}  // namespace vt
