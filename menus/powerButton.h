#pragma once
// One upgrade button of the start panel's row: shows an ability's level and the price of
// the next one, and buys it with coins or, every sixth unaffordable refresh, for a video.
// The look is decided afresh by every RefreshPrice().
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

enum class TypePower { Damage = 0, Critic = 1, Life = 2, Spin = 3, Shield = 4, Money = 5 };

// The profile key holding an ability's level; values outside 1..5 map to the damage key.
const std::string& HabilityKey(TypePower _type);
// The key present once the ability's button was first pressed (same mapping).
const std::string& PressedKey(TypePower _type);
// startPrice + pricePlus * level in 32-bit signed arithmetic (wrapping, never undefined).
int32_t HabilityPrice(int32_t startPrice, int32_t pricePlus, int32_t level);

class powerButton : public Component {
  VT_COMPONENT(powerButton)
 public:
  TypePower typePower = TypePower::Damage;
  Handle<Button> button;
  Handle<Image> panel;
  std::string panelNormal, panelGrey;  // sprite names
  Handle<Image> power;
  std::string powerNormal, powerGrey;
  int32_t startPrice = 0;
  int32_t pricePlus = 0;
  Handle<GameObject> pricePanelNormal;
  Handle<GameObject> pricePanelFreeVideo;
  Handle<GameObject> maxLevel;
  Handle<GameObject> parentBlocked;
  Handle<Text> textBloqued;
  int32_t levelUnlock = 0;
  std::vector<Handle<Text>> text;  // 0: level, 1: price
  // "NEW": shown on an upgrade that a level-up unlocked until its button is first pressed.
  Handle<GameObject> newBadge;

  void Compra();
  void ConfirmateCompraVideo();
  void Refused();  // a press while too dear or locked: shakes and clicks
  void RefreshPrice();
  bool GetIsInNormalMode();
  void SetNormal();
  void SetGrey();

  void OnCreate() override;
  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  std::string GetStringPPHability() const { return HabilityKey(typePower); }
  int GetLvlHability() const;
  int GetPriceHability() const;
  bool isUnlocked() const;
  bool IsNew() const;
  void MarkPressed();
  Routine rutineMovementConfirmateBuy();

  Color colorTextNormal;
  ColorGradient colorText;
  glm::vec3 startScale{1};
  bool isVideo = false;
  // Set by the grey and locked looks: the button refuses a purchase, however Compra is
  // reached, until a refresh gives it a look that buys.
  bool refusing_ = false;
};

}  // namespace vt

VT_ENUM_NAMES(vt::TypePower, "Damage", "Critic", "Life", "Spin", "Shield", "Money");
