/*
 * Closes a match: Activate works out and stores the result once, then a timed routine plays it
 * back from tally_ without changing the profile's figures. If coins were earned, an arrow sweeps
 * over a multiplier bar until ClickStopVideoBonus freezes it and asks for a video; ConfirmAds then
 * pays the extra coins. Continue reloads the scene and ends the offer. The flags activated,
 * bonusUsed, bonusPaid and continuing keep each of these steps from running twice or out of order.
 */
#include "menus/PanelEnd.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/CanvasController.h"
#include "core/DrawnRules.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "menus/PanelMatch.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/strings.h"
#include "platform/prefs/prefs.h"
#include "services/TypeAd.h"

namespace vt {

Handle<PanelEnd> PanelEnd::instance;

namespace {

// This and the helpers below skip empty handles, so a scene may leave out parts of the panel.
void Show(const Handle<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}

void SetScale(const Handle<GameObject>& o, glm::vec3 s) {
  if (GameObject* g = o.get()) g->SetLocalScale(s);
}

SoundManager* Sound() { return SoundManager::instance.get(); }

void SetLabel(const Handle<Text>& t, const std::string& s) {
  if (Text* x = t.get()) x->text = s;
}

// Adds through unsigned so that overflow wraps instead of being undefined: the largest int plus 1
// becomes the smallest.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

// For example 0.1 gives 2, 0.3 gives 3, 0.5 gives 5, 0.7 gives 3 and 0.9 gives 2.
int PanelEnd::MultiplierFor(float v) {
  // 0.806 is compared in double on purpose: 0.806f itself then still counts as x3.
  if (v < 0.174f || static_cast<double>(v) > 0.806) return 2;
  // Both bounds are exclusive, so a value exactly on either edge falls through to 3.
  if (v > 0.378f && v < 0.592f) return 5;
  return 3;
}

int PanelEnd::GetHabilityMoneyLvl() { return Prefs().GetInt(ProfileKeys::PP_HABILITY_MONEY); }

void PanelEnd::OnCreate() {
  // The first panel created keeps the slot; a later one does not replace it while the handle is
  // still set.
  if (!instance) instance = Handle<PanelEnd>(this);
}

void PanelEnd::Activate() {
  if (activated) {
    // The scene reloads after every match, so a second opening would count one match twice.
    Log("PanelEnd: already opened in this match; the tally runs once");
    return;
  }
  // Set before any work, so a repeated call stops at the check above even while the sequence is
  // still playing.
  activated = true;
  gameObject().SetActive(true);
  Show(panel, false);
  Show(LosePanel, false);
  Show(WinPanel, false);
  Show(ok, false);
  Show(levelUp, false);
  // Rows stay active but shrunk to nothing; the sequence later grows each one from zero.
  for (auto* row : {&expParent, &copasParent, &damageParent, &winParent, &moneyParent, &totalParent, &videoBonus})
    SetScale(*row, glm::vec3(0));
  // Must come before the routine, which reads tally_ and never computes a result itself.
  StoreTally();
  StartRoutine(rutineActivate());
}

void PanelEnd::StoreTally() {
  PrefStore& p = Prefs();
  auto* controller = CanvasController::instance.get();
  auto* gm = GameManager::instance.get();
  // Without a match controller the match still counts as played, and takes the defeat branch for
  // experience and ranking.
  if (!gm) Log("PanelEnd: no match controller; the tally counts a lost match without damage");
  Tally& t = tally_;
  t.won = gm && gm->GetWinnerGame() != TypeTank::Player;
  const DrawnRules& rules = Rules();
  t.exp = t.won ? Rng().Range(rules.winExpFrom, rules.winExpBelow) : Rng().Range(rules.lossExpFrom, rules.lossExpBelow);
  t.rankingPoints = t.won ? Rng().Range(rules.winRankingFrom, rules.winRankingBelow)
                          : Rng().Range(rules.lossRankingFrom, rules.lossRankingBelow);
  t.damage = gm ? gm->GetDamageToOtherTank() : 0;
  t.winBonus = t.won ? 100 : 0;
  // A stored level of 0 or less earns nothing; from 1 up the bonus is the base times the level.
  t.moneyBonus = p.GetInt(ProfileKeys::PP_HABILITY_MONEY) >= 1
                     ? MatchTuning::HABILITY_MONEY_BASE * GetHabilityMoneyLvl()
                     : 0;
  t.total = WrapAdd(WrapAdd(t.damage, t.winBonus), t.moneyBonus);

  // Lives until the function returns, so the controller's experience and coin writes below are
  // grouped with the direct ones.
  PrefScope together(p);
  p.SetInt(ProfileKeys::PP_GAMES_PLAYED, WrapAdd(p.GetInt(ProfileKeys::PP_GAMES_PLAYED), 1));
  p.SetInt(ProfileKeys::PP_LASTGAMERESULT, t.won ? 1 : 0);
  if (t.won) p.SetInt(ProfileKeys::PP_MATCHES_WON, WrapAdd(p.GetInt(ProfileKeys::PP_MATCHES_WON), 1));
  const int ranking = p.GetInt(ProfileKeys::PP_RANKING);
  // A defeat cannot push the ranking below zero: 10 less 8 leaves 2, while 5 less 8 is stored as
  // 0.
  p.SetInt(ProfileKeys::PP_RANKING, t.won ? WrapAdd(ranking, t.rankingPoints) : std::max(0, ranking - t.rankingPoints));
  if (controller) {
    // Read before StoreExp, which may raise the stored level; comparing the two is how a level-up
    // is noticed. newLevel stays 0 otherwise, and the banner is skipped.
    const int levelBefore = p.GetInt(ProfileKeys::PP_PLAYERLEVEL);
    controller->StoreExp(t.exp);
    if (const int level = p.GetInt(ProfileKeys::PP_PLAYERLEVEL); level > levelBefore) t.newLevel = level;
    controller->StoreMoney(t.total);
  } else {
    Log("PanelEnd: no screen controller; the match's experience and coins are not added");
  }
}

// Pure presentation, run as a chain of waits: dimmed background, result card, experience, ranking,
// counted rows, then the video offer or just the ok button.
Routine PanelEnd::rutineActivate() {
  Tweens& tw = scene().tweens();
  const Tally& t = tally_;

  co_await Wait(1.5);
  // The duel's clock has nothing more to say once the card comes (a time-out's red "0"
  // would stay touching it).
  if (PanelMatch::instance) PanelMatch::instance->HideTimer();

  float alpha = 0;
  const float alphaMax = 125;
  if (back) back->color = Color{0, 0, 0, 0};
  for (int i = 0; i < 30; ++i) {
    // Summing 125/30 in floats lands just under 125; the count reaches it exactly.
    alpha = alphaMax * static_cast<float>(i + 1) / 30;
    // Alpha is cut to a whole step of 255 first: the first pass gives 4.17, drawn as 4/255, and
    // the last 125/255, a little under half opaque.
    if (back) back->color = Color{0, 0, 0, static_cast<float>(static_cast<uint8_t>(alpha)) / 255.0f};
    co_await Wait(0);
  }
  co_await Wait(0.25);

  // Result and experience. The profile already holds them; the counters show them now.
  if (GameObject* card = panel.get()) {
    // Shrunk before being switched on, so the card never shows at full size ahead of its tween.
    card->SetLocalScale(glm::vec3(0));
    card->SetActive(true);
    tw.Scale(*card, glm::vec3(1), 0.25);
  }
  if (t.won) {
    Show(WinPanel, true);
    winner = true;
    if (auto* s = Sound()) s->PlayWin();
  } else {
    Show(LosePanel, true);
    if (auto* s = Sound()) s->PlayLose();
  }
  if (GameObject* row = expParent.get()) tw.Scale(*row, glm::vec3(1), 0.5).ease(Ease::ElasticOut);
  SetLabel(expText, Tr("end.exp", {std::to_string(t.exp)}));
  if (auto* c = CanvasController::instance.get()) c->RefreshExp();
  if (auto* s = Sound()) s->PlayBeep();
  if (t.newLevel > 0) {
    SetLabel(levelUpText, Tr("end.levelUp", {std::to_string(t.newLevel)}));
    if (GameObject* banner = levelUp.get()) {
      banner->SetLocalScale(glm::vec3(0));
      banner->SetActive(true);
      tw.Scale(*banner, glm::vec3(1), 0.6).ease(Ease::ElasticOut);
    }
    if (auto* s = Sound()) s->PlayGood();
  }
  co_await Wait(0.25);

  // Ranking points.
  if (GameObject* row = copasParent.get()) tw.Scale(*row, glm::vec3(1), 0.5).ease(Ease::ElasticOut);
  SetLabel(copasText, (t.won ? "+" : "-") + std::to_string(t.rankingPoints));
  if (Text* c = copasText.get()) c->color = t.won ? copasGainColor : copasLossColor;
  if (auto* s = Sound()) s->PlayBeep();
  co_await Wait(0.25);

  // The four counted rows; each starts the moment the previous one shows its exact value.
  totalTotal = t.total;
  struct Row {
    Handle<GameObject> parent;
    Handle<Text> label;
    int total;
    double step;
  };
  // The steps set the pace: 30 waits of 1/70 s take about 0.43 s for a part, and 30 of 1/60 s take
  // 0.5 s for the total.
  const std::array<Row, 4> rows{{{damageParent, damage, t.damage, 1.0 / 70},
                                 {winParent, win, t.winBonus, 1.0 / 70},
                                 {moneyParent, moneyBonus, t.moneyBonus, 1.0 / 70},
                                 {totalParent, total, totalTotal, 1.0 / 60}}};
  for (const Row& row : rows) {
    if (GameObject* o = row.parent.get()) tw.Scale(*o, glm::vec3(1), 0.5);
    int shown = 0;
    for (int i = 0; i < 30; ++i) {
      // Whole division loses the remainder: 100 climbs by 3 to 90, and anything under 30 stays at
      // 0. The label set after the loop puts the exact figure in place.
      shown = WrapAdd(shown, row.total / 30);
      SetLabel(row.label, std::to_string(shown));
      co_await Wait(row.step);
    }
    SetLabel(row.label, std::to_string(row.total));
  }
  if (totalTotal > 0) CreateCoins(15);
  if (auto* c = CanvasController::instance.get()) c->MoneyRefresh();
  co_await Wait(0.1);

  // Video-multiplier offer.
  if (totalTotal <= 0) {
    // With nothing earned there is nothing to multiply, so the offer is skipped and ok comes after
    // a short pause.
    co_await Wait(0.35);
    Show(ok, true);
    co_return;
  }
  Vibrator::Vibrate(20);
  if (auto* s = Sound()) s->PlayClick();
  if (GameObject* vb = videoBonus.get()) tw.Scale(*vb, glm::vec3(0.18f), 0.5).ease(Ease::ElasticOut);
  // The handle is kept because the sweep has no end of its own; ClickStopVideoBonus uses it to
  // stop the arrow.
  routineVariableVideoBonus = StartRoutine(rutineVideoBonus());
  co_await Wait(1.25);
  Show(ok, true);
}

Routine PanelEnd::rutineVideoBonus() {
  if (videoBonusSlider) videoBonusSlider->SetValue(0);
  // Drawn once per offer. At 0.5 the arrow needs 4 seconds to go across and back, at 1.0 it needs
  // 2.
  const float s = Rng().Range(speedFlecha.x, speedFlecha.y);
  for (;;) {
    // Phase from the game clock, not from when the offer appeared.
    const double t = Now() * s;
    // A triangle wave with period 2: t of 0, 0.5, 1, 1.5 and 2 gives 0, 0.5, 1, 0.5 and 0, so the
    // arrow turns at both ends without jumping.
    const double v = 1.0 - std::abs((t - 2.0 * std::floor(t / 2.0)) - 1.0);
    if (videoBonusSlider) videoBonusSlider->SetValue(static_cast<float>(v));
    co_await Wait(0.025);
  }
}

void PanelEnd::ClickStopVideoBonus() {
  if (bonusUsed) return;
  // Also the permission ConfirmAds checks, so a video reward that arrives without this click is
  // refused.
  bonusUsed = true;
  if (auto* s = Sound()) s->PlayBeep();
  Vibrator::Vibrate(25);
  if (GameObject* vb = videoBonus.get()) {
    Tweens& tw = scene().tweens();
    tw.Scale(*vb, glm::vec3(0.15f), 0.05);
    // The delayed call holds a handle, not the raw pointer, because the object may be gone 0.1 s
    // later; the scene is touched only if the handle still resolves.
    Handle<GameObject> h(vb);
    Scene* sc = &scene();
    tw.DelayedCall(*vb, 0.1, [h, sc] {
      if (h) sc->tweens().Scale(*h, glm::vec3(0.18f), 0.05);
    });
  }
  // Stopped before the value is read, so the arrow rests on the spot that decides the multiplier.
  // Without a slider the value is 0, which gives 2.
  StopRoutine(routineVariableVideoBonus);
  multiplierBonus = MultiplierFor(videoBonusSlider ? videoBonusSlider->value() : 0.0f);
  StartRoutine(rutineBonusClick());
}

// Hides ok around the request and brings it back after 1.5 s in all, whether or not a video was
// shown. Nothing is paid here; that is left to ConfirmAds.
Routine PanelEnd::rutineBonusClick() {
  Show(ok, false);
  co_await Wait(0.75);
  if (auto* ads = RewardedVideos::Current()) ads->ShowVideoReward(TypeAd::bonusMultiplier);
  else Log("PanelEnd: no ads service in this scene; the multiplier video cannot be shown");
  co_await Wait(0.75);
  Show(ok, true);
}

// Pays the multiplier and returns true, or logs why not and returns false. The order of use is
// ClickStopVideoBonus, then this, with Continue not yet pressed.
bool PanelEnd::ConfirmAds() {
  if (!bonusUsed || bonusPaid) {
    // Only the one video the stop button asked for pays, and only once.
    Log("PanelEnd: no multiplier video was asked for in this match; nothing paid");
    return false;
  }
  if (continuing) {
    // The player has left the panel; its offer ended with Continue.
    Log("PanelEnd: the multiplier video ended after Continue; nothing paid");
    return false;
  }
  // Set ahead of the payout, so a second confirmation is turned away by the first check.
  bonusPaid = true;
  Show(videoBonus, false);
  // TOTAL says what was paid in all, as the coin counter does.
  SetLabel(total, std::to_string(static_cast<int64_t>(multiplierBonus) * totalTotal));
  // StoreTally has already put the plain total in the profile, so just the difference is added:
  // 170 at x3 shows 510 and adds 340.
  if (auto* c = CanvasController::instance.get()) c->AddMoney(multiplierBonus * totalTotal - totalTotal);
  else Log("PanelEnd: no screen controller; the multiplier is not paid");
  if (auto* s = Sound()) s->PlayGood();
  Vibrator::Vibrate(20);
  CreateCoins(25);
  return true;
}

void PanelEnd::Continue() {
  if (continuing) return;
  // Blocks a second press and at the same time closes the offer, since ConfirmAds refuses once
  // this is set.
  continuing = true;
  if (auto* s = Sound()) s->PlayClick();
  StartRoutine(rutineContinue());
  Show(ok, false);
}

Routine PanelEnd::rutineContinue() {
  co_await Wait(0.15);
  if (auto* c = CanvasController::instance.get()) c->ResetScene();
  else Log("PanelEnd: no screen controller to reload the scene");
}

// Purely visual: the coins carry no money, and the count is independent of the sum earned.
void PanelEnd::CreateCoins(int _cantity) {
  if (!coinUi) {
    Log("PanelEnd: no coin template; no coins fly");
    return;
  }
  const glm::vec3 at = pointExtiCoins ? pointExtiCoins->position() : gameObject().position();
  // Each coin becomes a child of this panel with no rotation (glm's quaternion takes w first), and
  // a count of zero or less creates none.
  for (int i = 0; i < _cantity; ++i) scene().Instantiate(coinUi, at, glm::quat(1, 0, 0, 0), &gameObject());
}

void PanelEnd::Describe(Fields& f) {
  f("panel", panel)("back", back)("LosePanel", LosePanel)("WinPanel", WinPanel)("expParent", expParent);
  f("expText", expText)("copasParent", copasParent)("copasText", copasText)("damageParent", damageParent);
  f("winParent", winParent)("moneyParent", moneyParent)("totalParent", totalParent)("damage", damage)("win", win);
  f("moneyBonus", moneyBonus)("total", total)("videoBonus", videoBonus)("videoBonusSlider", videoBonusSlider);
  f("speedFlecha", speedFlecha)("multiplierBonus", multiplierBonus)("totalTotal", totalTotal)("bonusUsed", bonusUsed);
  f("ok", ok)("coinUi", coinUi)("pointExtiCoins", pointExtiCoins)("winner", winner);
  f("levelUp", levelUp)("levelUpText", levelUpText);
  f("copasGainColor", copasGainColor)("copasLossColor", copasLossColor);
  // Shows whether the sweep is running, in place of the handle itself.
  f.Computed("routineVariableVideoBonus", [this] { return Json(routineVariableVideoBonus.running()); });
  f.Op("Activate", [this] { Activate(); });
  f.Op("ClickStopVideoBonus", [this] { ClickStopVideoBonus(); });
  f.Op("ConfirmAds", this, &PanelEnd::ConfirmAds);
  f.Op("Continue", [this] { Continue(); });
  f.Op("GetHabilityMoneyLvl", this, &PanelEnd::GetHabilityMoneyLvl);
  f.Op("CreateCoins", this, &PanelEnd::CreateCoins);
}

}  // namespace vt
