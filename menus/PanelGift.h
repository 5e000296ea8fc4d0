#pragma once
// The gift panel: every few matches the game scene opens on it, offering one video skin
// the player does not own, drawn at random and worn by the player's tank as a preview.
// Redeem plays a rewarded video (kind redemReward) whose payout grants and equips the
// skin; No thanks declines. Both end in a scene reload that puts the next gift one match
// further away. With nothing on offer the panel is never shown and declines at once.
//
// The show: rays pulse (ping-pong to 1.5 over 1 s), the title grows in 0.5 s; then the
// preview (bounce-out, 0.5 s); at 1.0 s Redeem grows in 0.25 s and then pulses (to 1.1
// over 0.25 s); No thanks appears 3.75 s after opening. When `tank` carries an Image it
// shows the offered skin's picture as well.
#include <vector>

#include "core/Panel.h"
#include "menus/Skin.h"
#include "platform/engine/component.h"

namespace vt {

class PanelGift : public Panel {
  VT_COMPONENT(PanelGift)
 public:
  static Handle<PanelGift> instance;

  Handle<GameObject> title;
  Handle<GameObject> rayos;
  Handle<GameObject> tank;
  Handle<GameObject> redem;
  Handle<GameObject> noThanks;
  std::vector<Skin> skinsOfVideo;
  Skin skinGift;

  void Activate() override;
  void Redem();
  void NoThanks();
  // The ads service's payout for a redemReward video.
  bool ConfirmVideoReward();  // true when it granted the gift

  void OnCreate() override;
  void Describe(Fields& f) override;

 private:
  void PutSkin();
  Routine rutineShow();

  bool closing = false;  // declined or redeemed: the reload is asked for, the offer is over
};

}  // namespace vt
