/*
 * Runs one skin offer from its opening animation to the scene reload that ends it. Activate
 * collects the candidates and either declines through NoThanks or starts the show routine, which
 * picks the skin in PutSkin half a second in. Redem only asks for the video; ConfirmVideoReward
 * later grants skinGift and then leaves through NoThanks too. Both ways out therefore share one
 * counter step and one reload, and the closing flag, once set, stops either from running again.
 */
#include "menus/PanelGift.h"

#include "core/CanvasController.h"
#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "menus/CatalogueLookup.h"
#include "menus/SkinManagerPlayer.h"
#include "menus/SkinsManager.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"
#include "services/TypeAd.h"

namespace vt {

Handle<PanelGift> PanelGift::instance;

namespace {
SoundManager* Sound() { return SoundManager::instance.get(); }
}  // namespace

void PanelGift::OnCreate() {
  if (!instance) instance = this;
}

void PanelGift::Activate() {
  // The show routine grows these three from nothing, so they have to start at scale 0.
  for (auto* h : {&title, &tank, &redem})
    if (GameObject* o = h->get()) o->SetLocalScale(glm::vec3(0));
  if (GameObject* n = noThanks.get()) n->SetActive(false);
  // Emptied first, so that a scene without a catalogue counts as having nothing to offer instead
  // of reusing an earlier list.
  skinsOfVideo.clear();
  if (SkinsManager* catalogue = SkinsManager::instance.get()) skinsOfVideo = catalogue->GetSkinsVideoAvailable();
  if (skinsOfVideo.empty()) {
    NoThanks();
    return;
  }
  gameObject().SetActive(true);
  StartRoutine(rutineShow());
  if (auto* s = Sound()) {
    s->PlayGood();
    s->PlayWin();
  }
}

Routine PanelGift::rutineShow() {
  Tweens& tw = scene().tweens();
  if (GameObject* r = rayos.get()) tw.Scale(*r, glm::vec3(1.5f), 1).pingPong();
  if (GameObject* t = title.get()) tw.Scale(*t, glm::vec3(1), 0.5);
  co_await Wait(0.5);

  PutSkin();
  if (GameObject* t = tank.get()) tw.Scale(*t, glm::vec3(1), 0.5).ease(Ease::BounceOut);
  if (auto* s = Sound()) s->PlayWhoosh();
  // Each wait is as long as the growth before it, so a step starts when the last one has finished.
  co_await Wait(0.5);

  if (auto* s = Sound()) s->PlayWhoosh();
  Vibrator::Vibrate(15);
  if (GameObject* r = redem.get()) tw.Scale(*r, glm::vec3(1), 0.25);
  co_await Wait(0.25);

  // Starts after the 0.25 s growth is over; otherwise two scale tweens would drive the same object
  // at once.
  if (GameObject* r = redem.get()) tw.Scale(*r, glm::vec3(1.1f), 0.25).pingPong();
  co_await Wait(2.5);

  if (GameObject* n = noThanks.get()) n->SetActive(true);
}

void PanelGift::PutSkin() {
  if (skinsOfVideo.empty()) {
    Log("gift: no skin on offer to preview");
    return;
  }
  // The upper bound has to be exclusive for the index to stay in range: with 3 skins, Range(0, 3)
  // may give 0, 1 or 2.
  skinGift = skinsOfVideo[static_cast<size_t>(Rng().Range(0, static_cast<int>(skinsOfVideo.size())))];
  if (SkinManagerPlayer* p = SkinManagerPlayer::instance.get()) p->ChangeSkinTemporary(skinGift);
  else Log("gift: no player skin manager in this scene; the preview is not worn");
  if (GameObject* t = tank.get())
    if (Image* picture = t->Get<Image>()) picture->sprite = skinGift.image;
}

// Leaves closing unset, so the offer stays open during the video and can still be declined or paid
// out.
void PanelGift::Redem() {
  if (closing) return;
  if (auto* s = Sound()) s->PlayClick();
  if (auto* ads = RewardedVideos::Current()) ads->ShowVideoReward(TypeAd::redemReward);
  else Log("gift: no ads service in this scene; the gift video cannot be shown");
}

void PanelGift::NoThanks() {
  // The reload comes at the end of the frame: a second tap before it would step the
  // schedule twice.
  if (closing) return;
  closing = true;
  PrefStore& p = Prefs();
  // Adding as unsigned avoids signed overflow, which is undefined: 2147483647 steps to
  // -2147483648.
  p.SetInt(ProfileKeys::PP_FREE_SKIN,
           static_cast<int32_t>(static_cast<uint32_t>(p.GetInt(ProfileKeys::PP_FREE_SKIN)) + 1u));
  if (CanvasController* c = CanvasController::instance.get()) c->ResetScene();
  else Log("gift: no screen controller in this scene; no reload");
}

bool PanelGift::ConfirmVideoReward() {
  if (closing) {
    // A video that ends after the player declined, or a second payout of one redeemed.
    Log("gift: the offer is already closed; nothing granted");
    return false;
  }
  // The id becomes a preference key, so only a skin of the catalogue is ever granted.
  if (!FindInCatalogue(skinGift.id)) {
    Logf("gift: \"{}\" is not a skin of the catalogue; nothing granted", ShortForLog(skinGift.id));
    return false;
  }
  {
    PrefScope scope(Prefs());
    SkinsManager::instance->UnlockSkin(skinGift.id);
    // With no player skin manager the id is stored directly, so the choice is still recorded
    // before the reload.
    if (SkinManagerPlayer* p = SkinManagerPlayer::instance.get()) p->SetSkin(skinGift);
    else Prefs().SetString(ProfileKeys::PP_CURRENT_SKIN, skinGift.id);
    // Sets closing, so another payout for this offer is turned away at the top.
    NoThanks();
  }
  if (auto* s = Sound()) s->PlayGood();
  return true;
}

void PanelGift::Describe(Fields& f) {
  f("title", title)("rayos", rayos)("tank", tank)("redem", redem)("noThanks", noThanks);
  f("skinsOfVideo", skinsOfVideo)("skinGift", skinGift);
  f.Op("Activate", [this] { Activate(); });
  f.Op("Redem", [this] { Redem(); });
  f.Op("NoThanks", [this] { NoThanks(); });
  f.Op("ConfirmVideoReward", this, &PanelGift::ConfirmVideoReward);
  f.Op("PutSkin", this, &PanelGift::PutSkin);
}

}  // namespace vt
