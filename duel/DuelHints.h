#pragma once
// What tells a new player how the duel works and which tank is theirs.
//
// TapHint: the "TAP TO FIRE" hint over the lower half of the screen, in the first match
// only (no match played yet), from the moment the player's tank may fire until its first
// shot. It holds no button or press target, so a tap goes through it to the duel.
//
// YouTag: a "YOU" tag under the player's tank, from the start of the duel (the opponent's
// tank shows and the matchmaking backdrop, with the card that says "YOU", has gone) until
// a few seconds into it; the blue ring alone fails players who do not tell blue from red.
//
// AimCue: a short line ahead of the player's barrel that brightens while a shot fired now
// would meet the opponent (it does not lead a moving target). It shows by itself until
// the player has won `kWinsWithCue` matches; after that it is the options' switch.
#include <glm/glm.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"

namespace vt {

class Tank;

// Each shows once: waiting for its moment, shown, then done for the rest of the scene.
enum class HintPhase { Waiting, Shown, Done };

class TapHint : public Component {
  VT_COMPONENT(TapHint)
 public:
  Handle<Tank> tank;
  Handle<GameObject> hint;  // hand and text, inactive until shown
  Handle<GameObject> hand;  // bobs while the hint shows

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  HintPhase phase = HintPhase::Waiting;
  bool firstMatch = false;
};

class YouTag : public Component {
  VT_COMPONENT(YouTag)
 public:
  Handle<Tank> tank;
  Handle<GameObject> enemy;  // the opponent's tank object, hidden until the reveal
  Handle<GameObject> cover;  // the matchmaking backdrop; the tag waits until it has gone
  Handle<GameObject> tag;
  glm::vec3 offset{0, 0.1f, -1.75f};  // from the tank: on the floor, towards the camera
  float nearestZ = -7.4f;             // the tag stays on the floor in view
  double secondsIntoDuel = 3;

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  HintPhase phase = HintPhase::Waiting;
  double duelStartedAt = -1;
};

class AimCue : public Component {
  VT_COMPONENT(AimCue)
 public:
  static constexpr int kWinsWithCue = 3;
  // The stored switch, or on while the player has won fewer than kWinsWithCue matches.
  static bool Wanted();
  // Whether a bullet leaving `muzzle` along its forward would pass within `reach` of
  // `target`'s centre, on the floor plane.
  static bool OnTarget(const GameObject& muzzle, const GameObject& target, float reach);

  Handle<Tank> tank;
  Handle<Tank> enemy;
  Handle<GameObject> line;
  MaterialRef material;
  Color idle{1, 1, 1, 0.35f};
  Color onTarget{1, 0.85f, 0.2f, 1};  // yellow, so it also reads on the ice arena
  float reach = 1.08f;  // the tank's radius and the bullet's

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  bool wanted = false;
  bool aimed = false;
};

}  // namespace vt
