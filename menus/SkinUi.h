#pragma once
// One cell of the shop: the skin's picture in a frame, with a lock and a price tag while
// the skin is not owned. A tap equips an owned skin, or buys and equips a locked one when
// the coins reach its price; with too few coins nothing happens.
#include "menus/Skin.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace vt {

class SkinUi : public Component {
  VT_COMPONENT(SkinUi)
 public:
  Handle<Image> borde;
  Color colorBase;
  Color colorOwned;
  Handle<Image> skinImage;
  Handle<GameObject> block;
  Handle<GameObject> price;
  Handle<Text> priceText;
  Handle<GameObject> equipped;  // the "equipped" badge, shown on the skin the player wears
  bool bloqued = true;
  Skin skin;

  void SetSkin(const Skin& _skin);
  void Refresh();
  void Click();

  // "2K" for 2500: thousands, truncated toward zero.
  static std::string PriceLabel(int _price);

  void Describe(Fields& f) override;

 private:
  bool CheckIfUnlocked();
  void MarkEquipped();
  void Equip();
};

}  // namespace vt
