#include "menus/PanelStart.h"

#include <cmath>

#include "core/CanvasController.h"
#include "core/GameManager.h"
#include "core/ProfileKeys.h"
#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "menus/PanelShop.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"
#include "platform/services/system.h"
#include "services/Share.h"
#include "services/TypeAd.h"

namespace vt {

// The first panel created takes this handle, and a later one leaves it alone while it still points
// to a live panel.
Handle<PanelStart> PanelStart::instance;

namespace {

void Show(const Handle<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}

SoundManager* Sound() { return SoundManager::instance.get(); }

// Marks the attention key once; the mark never comes back.
void MarkSeen(const std::string& key, const Handle<GameObject>& mark) {
  if (Prefs().HasKey(key)) return;
  Prefs().SetInt(key, 1);
  Show(mark, false);
}

// The z angle brought into 0 to 360. fmod keeps the sign of its input, so -10 stays -10 and
// becomes 350 here, while 370 becomes 10.
float ZAngle(const GameObject& o) {
  float z = std::fmod(o.localEuler().z, 360.0f);
  return z < 0 ? z + 360.0f : z;
}

}  // namespace

void PanelStart::OnCreate() {
  if (!instance) instance = Handle<PanelStart>(this);
}

void PanelStart::OnStart() {
  if (ranking) ranking->text = std::to_string(Prefs().GetInt(ProfileKeys::PP_RANKING));
  StartRoutine(ruitneAnimationPowers());
  Show(buttonPlay, false);
  if (Prefs().HasKey(ProfileKeys::PP_USER_NAME) && playerName)
    playerName->text = Prefs().GetString(ProfileKeys::PP_USER_NAME);
  CheckExclamations();
}

void PanelStart::CheckExclamations() {
  Show(exclamationShop, false);
  Show(exclamationShare, false);
  Show(exclamationRanking, false);
  Show(exclamationBrontivo, false);
  Show(exclamationShop, !Prefs().HasKey(ProfileKeys::EXCLAMATION_SHOP));
  Show(exclamationShare, !Prefs().HasKey(ProfileKeys::EXCLAMATION_SHARE));
  Show(exclamationBrontivo, !Prefs().HasKey(ProfileKeys::EXCLAMATION_BRONTIVO));
}

Routine PanelStart::ruitneAnimationPowers() {
  co_await Wait(0.5);
  // Looked up after the wait, because the button may have gone in the meantime.
  if (GameObject* play = buttonPlay.get()) {
    play->SetActive(true);
    // Scale zero has to be set before the tween, so that the button grows from nothing instead of
    // flashing at full size.
    play->SetLocalScale(glm::vec3(0));
    scene().tweens().Scale(*play, glm::vec3(1), 0.25);
  }
  co_await Wait(1);
  Tweens& tw = scene().tweens();
  for (;;) {
    for (size_t i = 0; i < powers.size(); ++i) {
      powerButton* b = powers[i].get();
      // An empty slot or a button outside normal mode is passed over without any delay.
      if (!b || !b->GetIsInNormalMode()) continue;
      GameObject& o = b->gameObject();
      tw.RotateZ(o, ZAngle(o) + 10, 0.05);
      co_await Wait(0.05);
      // The first half may still be running; the second starts from wherever it got to, and
      // the rest pose is restored when it ends so the row never drifts.
      Handle<GameObject> h(o);
      tw.RotateZ(o, ZAngle(o) - 10, 0.05).onComplete([h] {
        if (h) h->SetLocalRotation(glm::quat(1, 0, 0, 0));
      });
      o.SetLocalRotation(glm::quat(1, 0, 0, 0));
      // Each wiggling button takes 0.05 + 0.35 = 0.4 s, so three of them take 1.2 s before the
      // pause below.
      co_await Wait(0.35);
    }
    // This wait is also what lets the frame go on when no button qualifies: without it the endless
    // loop would spin without suspending.
    co_await Wait(1.5);
  }
}

void PanelStart::Play() {
  // A hidden panel has already handed over to the match; a second Play would start a second match.
  if (!gameObject().activeInHierarchy()) return;
  Show(camaraRotatoria, false);
  if (auto* s = Sound()) s->PlayBeep();
  Vibrator::Vibrate(20);
  if (auto* gm = GameManager::instance.get()) gm->StartGameButonPlay();
  else Log("PanelStart: no match controller in this scene; Play only hides the panel");
  // Hiding comes last, and it is what makes the check at the top turn away a second press.
  gameObject().SetActive(false);
}

void PanelStart::RefreshPricePowers() {
  for (auto& p : powers)
    if (p) p->RefreshPrice();
}

void PanelStart::Video_reward_upgrade_hability(TypePower _type) {
  // Stored before the ad is requested, so the type is in place whenever the confirmation comes.
  // There is one slot: a newer request replaces the older.
  typePowerTryVideo = _type;
  if (auto* ads = RewardedVideos::Current()) ads->ShowVideoReward(TypeAd::habilityUpgrade);
  else Log("PanelStart: no ads service in this scene; the upgrade video cannot be shown");
}

// Upgrades the first button whose type matches the stored one and stops there, so one video pays
// for one button. With no match nothing happens.
void PanelStart::Confirm_reward_video() {
  for (auto& p : powers) {
    if (p && p->typePower == typePowerTryVideo) {
      p->ConfirmateCompraVideo();
      return;
    }
  }
}

void PanelStart::OpenShop() {
  if (auto* s = Sound()) s->PlayClick();
  auto* controller = CanvasController::instance.get();
  GameObject* shop = controller ? controller->panelShop.get() : nullptr;
  if (!shop || !shop->Get<PanelShop>()) {
    // A scene without a shop (small test scenes): the mark stays, no shop was seen.
    Log("shop: no shop in this scene");
    return;
  }
  controller->ShowShop();
  MarkSeen(ProfileKeys::EXCLAMATION_SHOP, exclamationShop);
}

void PanelStart::MoreGames() {
  MarkSeen(ProfileKeys::EXCLAMATION_BRONTIVO, exclamationBrontivo);
  if (auto* s = Sound()) s->PlayClick();
  System().OpenUrl(TheSettings().makerStoreUrl);
}

void PanelStart::ShareIt() {
  if (auto* s = Sound()) s->PlayClick();
  // The capture waits for the end of this frame, so the picture already shows the mark gone.
  StartRoutine(TakeScreenshotAndShare());
  MarkSeen(ProfileKeys::EXCLAMATION_SHARE, exclamationShare);
}

void PanelStart::Describe(Fields& f) {
  f("powers", powers)("ranking", ranking)("playerName", playerName)("buttonPlay", buttonPlay);
  f("camaraRotatoria", camaraRotatoria)("typePowerTryVideo", typePowerTryVideo);
  f("exclamationShop", exclamationShop)("exclamationShare", exclamationShare);
  f("exclamationRanking", exclamationRanking)("exclamationBrontivo", exclamationBrontivo);
  f.Op("Play", [this] { Play(); });
  f.Op("OpenShop", [this] { OpenShop(); });
  f.Op("MoreGames", [this] { MoreGames(); });
  f.Op("ShareIt", [this] { ShareIt(); });
  f.Op("Ranking", [this] { Ranking(); });
  f.Op("RefreshPricePowers", [this] { RefreshPricePowers(); });
  f.Op("Video_reward_upgrade_hability", this, &PanelStart::Video_reward_upgrade_hability);
  f.Op("Confirm_reward_video", [this] { Confirm_reward_video(); });
}

}  // namespace vt
