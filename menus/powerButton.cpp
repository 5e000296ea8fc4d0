/*
 * Runs an upgrade button from stored state: level, coins and player level live in the preferences
 * or the screen controller, and are read again whenever they are needed. RefreshPrice turns them
 * into a look and, through SetNormal and SetGrey or directly, sets the two flags that Compra
 * obeys: refusing_ blocks the purchase and isVideo diverts it to a video request. Both a coin
 * purchase and a confirmed video raise the stored level first, then run the same short animation,
 * which ends by asking for a new refresh.
 */
#include "menus/powerButton.h"

#include "menus/Refusal.h"

#include <array>

#include "core/CanvasController.h"
#include "core/SoundManager.h"
#include "core/Tuning.h"
#include "core/Vibrator.h"
#include "menus/PanelStart.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/strings.h"
#include "platform/prefs/prefs.h"

namespace vt {

namespace {

// The screen controller's figure wins while one exists; the stored profile value is the fallback.
int CurrentMoney() {
  if (auto* c = CanvasController::instance.get()) return c->GetCurrentMoney();
  return Prefs().GetInt(ProfileKeys::PP_MONEY);
}

void Show(const Handle<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}

void Enable(const Handle<Button>& b, bool on) {
  if (Button* btn = b.get()) btn->interactable = on;
}

}  // namespace

const std::string& HabilityKey(TypePower _type) {
  switch (_type) {
    case TypePower::Critic: return ProfileKeys::PP_HABILITY_CRITIC;
    case TypePower::Life: return ProfileKeys::PP_HABILITY_LIFE;
    case TypePower::Spin: return ProfileKeys::PP_HABILITY_SPIN;
    case TypePower::Shield: return ProfileKeys::PP_HABILITY_SHIELD;
    case TypePower::Money: return ProfileKeys::PP_HABILITY_MONEY;
    default: return ProfileKeys::PP_HABILITY_DAMAGE;
  }
}

const std::string& PressedKey(TypePower _type) {
  switch (_type) {
    case TypePower::Critic: return ProfileKeys::PRESSED_CRITIC;
    case TypePower::Life: return ProfileKeys::PRESSED_LIFE;
    case TypePower::Spin: return ProfileKeys::PRESSED_SPIN;
    case TypePower::Shield: return ProfileKeys::PRESSED_SHIELD;
    case TypePower::Money: return ProfileKeys::PRESSED_MONEY;
    default: return ProfileKeys::PRESSED_DAMAGE;
  }
}

// The sum is done unsigned because signed overflow is undefined in C++. With startPrice 100 and
// pricePlus 60, level 0 costs 100 and level 3 costs 100 + 60 * 3 = 280.
int32_t HabilityPrice(int32_t startPrice, int32_t pricePlus, int32_t level) {
  const uint32_t p = static_cast<uint32_t>(startPrice) + static_cast<uint32_t>(pricePlus) * static_cast<uint32_t>(level);
  return static_cast<int32_t>(p);
}

int powerButton::GetLvlHability() const { return Prefs().GetInt(GetStringPPHability()); }
int powerButton::GetPriceHability() const { return HabilityPrice(startPrice, pricePlus, GetLvlHability()); }
bool powerButton::isUnlocked() const { return Prefs().GetInt(ProfileKeys::PP_PLAYERLEVEL) >= levelUnlock; }

// Upgrades open from the first level are not news; one already bought was seen, also on a
// profile from before the badge.
bool powerButton::IsNew() const {
  return levelUnlock > 1 && isUnlocked() && GetLvlHability() == 0 && !Prefs().HasKey(PressedKey(typePower));
}

// The key is written only while the upgrade counts as new, so later presses cause no store write.
// The badge is hidden either way.
void powerButton::MarkPressed() {
  if (IsNew()) Prefs().SetInt(PressedKey(typePower), 1);
  Show(newBadge, false);
}

// Keeps the level text's authored colour and gradient for SetNormal to restore. This has to happen
// before the first SetGrey, which overwrites both on the text itself.
void powerButton::OnCreate() {
  if (!text.empty() && text[0]) {
    colorTextNormal = text[0]->color;
    colorText = text[0]->gradient;
  }
}

void powerButton::OnStart() {
  // The rest pose that the purchase animation returns to, so it must be read before any tween has
  // changed the scale.
  startScale = gameObject().localScale();
  RefreshPrice();
}

void powerButton::RefreshPrice() {
  // Undo what an earlier refresh may have switched on or off; the branches below change only the
  // parts that differ from this starting state.
  Show(pricePanelNormal, true);
  Show(pricePanelFreeVideo, false);
  Show(maxLevel, false);

  const int level = GetLvlHability();
  const int price = GetPriceHability();
  if (text.size() > 0 && text[0]) text[0]->text = Tr("upgrade.level", {std::to_string(level)});
  if (text.size() > 1 && text[1]) text[1]->text = std::to_string(price);

  Show(parentBlocked, false);
  Show(newBadge, IsNew());

  // Tested before the lock and the price, so a finished upgrade never shows as locked or grey and
  // never advances the video counter. SetNormal enables the button, hence the Enable(false) has to
  // come after it.
  if (level >= MatchTuning::HABILITY_LEVEL_MAX) {
    SetNormal();
    Show(pricePanelNormal, false);
    Show(pricePanelFreeVideo, false);
    Enable(button, false);
    Show(maxLevel, true);
    return;
  }
  if (!isUnlocked()) {
    Show(parentBlocked, true);
    if (textBloqued) textBloqued->text = Tr("upgrade.unlockAt", {std::to_string(levelUnlock)});
    Enable(button, false);
    // A video offered before the lock must not survive it.
    isVideo = false;
    // The panel sprites are not changed here, so this flag, not the look, is what makes Compra
    // refuse.
    refusing_ = true;
    return;
  }
  if (CurrentMoney() < price) {
    SetGrey();
    PrefStore& p = Prefs();
    // The counter is one stored value shared by the buttons of every type, and it moves on each
    // unaffordable refresh, not on each press. A stored 5 becomes 6, and 6 % 6 == 0 gives this
    // button the video offer; the next unaffordable refresh stores 7 and stays grey. The unsigned
    // addition keeps the step past the largest int from being undefined.
    const int counter = static_cast<int>(static_cast<uint32_t>(p.GetInt(ProfileKeys::PP_HABILITY_VIDEO_FREE)) + 1u);
    p.SetInt(ProfileKeys::PP_HABILITY_VIDEO_FREE, counter);
    if (counter % 6 == 0) {
      // Replaces the grey look set above and makes the button pressable again. SetNormal clears
      // isVideo, so the flag must be set after this call.
      SetNormal();
      Show(pricePanelNormal, false);
      Show(pricePanelFreeVideo, true);
      isVideo = true;
    }
    return;
  }
  SetNormal();
}

void powerButton::SetNormal() {
  if (panel) panel->sprite = panelNormal;
  if (power) power->sprite = powerNormal;
  for (auto& t : text) {
    if (!t) continue;
    t->color = colorTextNormal;
    // The Critic texts carry a gradient, which SetGrey switches off. It is forced on here whatever
    // the captured copy's own flag says.
    if (typePower == TypePower::Critic) {
      t->gradient = colorText;
      t->gradient.enabled = true;
    }
  }
  Enable(button, true);
  isVideo = false;
  refusing_ = false;
}

void powerButton::SetGrey() {
  if (panel) panel->sprite = panelGrey;
  if (power) power->sprite = powerGrey;
  for (auto& t : text) {
    if (!t) continue;
    t->gradient.enabled = false;
    t->color = Color{0.5f, 0.5f, 0.5f, 1};
  }
  Enable(button, false);
  // A grey button offers nothing: a video tag it had is gone (the free-video look sets it
  // again after this).
  isVideo = false;
  refusing_ = true;
}

bool powerButton::GetIsInNormalMode() {
  // The sprite alone is not enough: the locked branch leaves it as it was and the maximum-level
  // branch sets the normal one, so both states are tested separately. A button offering a video
  // also counts as normal.
  const bool normalLook = panel && panel->sprite == panelNormal;
  return normalLook && isUnlocked() && GetLvlHability() < MatchTuning::HABILITY_LEVEL_MAX;
}

void powerButton::Compra() {
  if (refusing_) return;  // grey or locked: no reaction, as for a press
  MarkPressed();
  if (isVideo) {
    if (auto* p = PanelStart::instance.get()) p->Video_reward_upgrade_hability(typePower);
    else Log("powerButton: no start panel to ask for the upgrade video");
    if (auto* s = SoundManager::instance.get()) s->PlayClick();
    return;
  }
  // Level and price are read again instead of relying on the last refresh, because coins may have
  // been spent since. The last purchase allowed starts at HABILITY_LEVEL_MAX - 1 and reaches the
  // maximum.
  const int level = GetLvlHability();
  const int price = GetPriceHability();
  if (CurrentMoney() < price || level > MatchTuning::HABILITY_LEVEL_MAX - 1) return;
  auto* controller = CanvasController::instance.get();
  if (!controller) {
    Log("powerButton: no screen controller to take the coins; nothing bought");
    return;
  }
  {
    // Debit and level commit together: a crash between them would take coins for nothing.
    PrefScope scope(Prefs());
    controller->MoneyRest(price);
    // Uses the level read before the debit, the same one the price was worked out from.
    Prefs().SetInt(GetStringPPHability(), level + 1);
  }
  StartRoutine(rutineMovementConfirmateBuy());
}

void powerButton::Refused() {
  // A press on a locked button writes no key, so the badge can still appear once the upgrade
  // unlocks.
  if (isUnlocked()) MarkPressed();  // too dear, but seen
  ShakeRefused(gameObject());
}

// Raises the level without touching the coins.
void powerButton::ConfirmateCompraVideo() {
  Prefs().SetInt(GetStringPPHability(), GetLvlHability() + 1);
  StartRoutine(rutineMovementConfirmateBuy());
}

// Only feedback: the level is already stored when this starts, so cutting it short loses no
// purchase. The button shrinks by 0.5 on each axis for 0.05 s, grows back for 0.05 s, and then the
// labels are refreshed.
Routine powerButton::rutineMovementConfirmateBuy() {
  if (auto* s = SoundManager::instance.get()) s->PlayGood();
  Vibrator::Vibrate(20);
  Tweens& tw = scene().tweens();
  tw.Scale(gameObject(), gameObject().localScale() - glm::vec3(0.5f), 0.05);
  co_await Wait(0.05);
  // The target is computed from the scale at this moment, which may not be exactly the shrunken
  // size, so the pose is set outright at the end.
  tw.Scale(gameObject(), gameObject().localScale() + glm::vec3(0.5f), 0.05);
  co_await Wait(0.05);
  // Both squash tweens may still be writing; the rest pose wins.
  tw.CancelAll(gameObject());
  gameObject().SetLocalScale(startScale);
  // Coins are shared between upgrades, so the start panel is asked to refresh when there is one;
  // without it only this button is redrawn.
  if (auto* p = PanelStart::instance.get()) p->RefreshPricePowers();
  else RefreshPrice();
}

void powerButton::Describe(Fields& f) {
  f("typePower", typePower)("button", button)("panel", panel)("panelNormal", panelNormal)("panelGrey", panelGrey);
  f("power", power)("powerNormal", powerNormal)("powerGrey", powerGrey)("startPrice", startPrice)("pricePlus", pricePlus);
  f("pricePanelNormal", pricePanelNormal)("pricePanelFreeVideo", pricePanelFreeVideo)("maxLevel", maxLevel);
  f("parentBlocked", parentBlocked)("textBloqued", textBloqued)("levelUnlock", levelUnlock)("text", text);
  f("newBadge", newBadge);
  f("colorTextNormal", colorTextNormal);
  // The gradient is exposed as a computed value, spelled out as its enabled flag and four corner
  // colours.
  f.Computed("colorText", [this] {
    auto c = [](const Color& x) { return FieldTraits<Color>::Dump(x); };
    return Json{{"enabled", colorText.enabled}, {"topLeft", c(colorText.topLeft)}, {"topRight", c(colorText.topRight)},
                {"bottomLeft", c(colorText.bottomLeft)}, {"bottomRight", c(colorText.bottomRight)}};
  });
  f("startScale", startScale)("isVideo", isVideo);
  f.Op("Compra", [this] { Compra(); });
  f.Op("ConfirmateCompraVideo", [this] { ConfirmateCompraVideo(); });
  f.Op("Refused", [this] { Refused(); });
  f.Op("RefreshPrice", [this] { RefreshPrice(); });
  f.Op("GetIsInNormalMode", this, &powerButton::GetIsInNormalMode);
  f.Op("SetNormal", [this] { SetNormal(); });
  f.Op("SetGrey", [this] { SetGrey(); });
}

}  // namespace vt
