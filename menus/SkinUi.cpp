#include "menus/SkinUi.h"

#include "core/ProfileKeys.h"
#include "menus/Refusal.h"
#include "platform/engine/scene.h"

#include "core/CanvasController.h"
#include "core/SoundManager.h"
#include "menus/CatalogueLookup.h"
#include "menus/PanelShop.h"
#include "menus/SkinManagerPlayer.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/prefs/prefs.h"

namespace vt {

namespace {
SoundManager* Sound() { return SoundManager::instance.get(); }
void Show(const Handle<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}
PanelShop* OwningShop(const GameObject& cell) {
  for (GameObject* o = cell.parent().get(); o; o = o->parent().get())
    if (auto* shop = o->Get<PanelShop>()) return shop;
  return nullptr;
}
}  // namespace

std::string SkinUi::PriceLabel(int _price) { return std::to_string(_price / 1000) + "K"; }

void SkinUi::SetSkin(const Skin& _skin) {
  skin = _skin;
  Refresh();
}

void SkinUi::Refresh() {
  if (Image* i = skinImage.get()) i->sprite = skin.image;
  if (Image* b = borde.get()) b->color = colorBase;
  CheckIfUnlocked();
  MarkEquipped();
}

void SkinUi::MarkEquipped() { Show(equipped, !skin.id.empty() && Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN) == skin.id); }

bool SkinUi::CheckIfUnlocked() {
  if (Prefs().HasKey(skin.id)) {
    bloqued = false;
    Show(block, false);
    Show(price, false);
    if (Image* b = borde.get()) b->color = colorOwned;
    return true;
  }
  bloqued = true;
  Show(block, true);
  Show(price, true);
  if (Text* t = priceText.get()) t->text = PriceLabel(skin.price);
  return false;
}

void SkinUi::Equip() {
  if (!FindInCatalogue(skin.id)) {
    Logf("shop: \"{}\" is not a skin of the catalogue; not equipped", ShortForLog(skin.id));
    return;
  }
  if (SkinManagerPlayer* p = SkinManagerPlayer::instance.get()) p->SetSkin(skin);
  else Log("shop: no player skin manager in this scene; the skin is not equipped");
}

void SkinUi::Click() {
  // A press that became a page swipe (taken or refused) also ends over a cell: it must
  // not buy or equip on release.
  if (const PanelShop* shop = OwningShop(gameObject()); shop && !shop->canChangePage) return;
  CanvasController* controller = CanvasController::instance.get();
  if (CheckIfUnlocked()) {
    Equip();
    if (auto* s = Sound()) s->PlayBeep();
  } else if (controller && controller->GetCurrentMoney() >= skin.price) {
    if (!FindInCatalogue(skin.id)) {
      // The id would become a preference key; one that is no skin could be any key.
      Logf("shop: \"{}\" is not a skin of the catalogue; nothing bought", ShortForLog(skin.id));
    } else {
      {
        // Debit, ownership and the equipped skin commit together.
        PrefScope scope(Prefs());
        controller->MoneyRest(skin.price);
        SkinsManager::instance->UnlockSkin(skin.id);
        Equip();
      }
      if (auto* s = Sound()) s->PlayGood();
    }
  } else {
    ShakeRefused(gameObject());
  }
  Refresh();
  // The badge moves with the equipped skin: every cell of the shop looks again.
  for (SkinUi* cell : scene().All<SkinUi>()) cell->MarkEquipped();
  if (PanelShop* shop = OwningShop(gameObject())) shop->ShowWorn();
}

void SkinUi::Describe(Fields& f) {
  f("borde", borde)("colorBase", colorBase)("colorOwned", colorOwned)("skinImage", skinImage)("block", block);
  f("price", price)("priceText", priceText)("equipped", equipped)("bloqued", bloqued)("skin", skin);
  f.Op("SetSkin", this, &SkinUi::SetSkin);
  f.Op("Refresh", [this] { Refresh(); });
  f.Op("Click", [this] { Click(); });
  f.Op("CheckIfUnlocked", this, &SkinUi::CheckIfUnlocked);
  f.Op("Equip", this, &SkinUi::Equip);
}

}  // namespace vt
