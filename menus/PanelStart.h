#pragma once
// The start panel: name and ranking points, the upgrade row with its wiggle, Play, and
// the buttons to the shop, the ranking, the maker's other games and sharing. It also
// relays the rewarded-video upgrade between an upgrade button and the ads service.
#include <vector>

#include "menus/powerButton.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

class PanelStart : public Component {
  VT_COMPONENT(PanelStart)
 public:
  static Handle<PanelStart> instance;

  // Attention-mark keys; only their presence counts.

  std::vector<Handle<powerButton>> powers;
  Handle<Text> ranking;
  Handle<Text> playerName;
  Handle<GameObject> buttonPlay;
  Handle<GameObject> camaraRotatoria;
  Handle<GameObject> exclamationShop, exclamationShare, exclamationRanking, exclamationBrontivo;

  void Play();
  void OpenShop();
  void MoreGames();
  void ShareIt();
  void Ranking() {}
  void RefreshPricePowers();
  void Video_reward_upgrade_hability(TypePower _type);
  void Confirm_reward_video();

  void OnCreate() override;
  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  void CheckExclamations();
  Routine ruitneAnimationPowers();

  TypePower typePowerTryVideo = TypePower::Damage;
};

}  // namespace vt
