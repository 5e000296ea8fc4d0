/*
 * Runs a scene's screens from a stored profile. Creation fills in missing defaults, start picks
 * the visible panels and slides the money and experience displays in, and the frame step watches
 * the back key. Money, experience and level live in the preference store: the Store methods write
 * it and the Refresh methods copy it to the labels, so a write without a refresh leaves the screen
 * behind. At start, two stored thresholds are compared with the games played to decide on a gift
 * and a review request.
 */
#include "core/CanvasController.h"

#include <cmath>

#include "core/Panel.h"
#include "core/SoundManager.h"
#include "core/Tuning.h"
#include "menus/PanelMatch.h"
#include "menus/PanelStart.h"
#include "menus/SkinsManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/services/system.h"

namespace vt {

Handle<CanvasController> CanvasController::instance;

namespace {
// Stored values are trusted, not range-checked, so sums wrap instead of being undefined.
int32_t WrapAdd(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a + b)); }

// An empty handle is skipped, so callers, delayed ones included, need no check of their own.
void ShowObject(const Handle<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}
}  // namespace

void CanvasController::FirstRunInitialisation() {
  PrefStore& p = Prefs();
  // One transaction: a kill halfway would store gamesPlayed without the options after it,
  // and the missing ones would read 0 (sound and vibration off) for good.
  PrefScope scope(p);
  // The games-played key stands for this whole block: once it exists, none of these defaults is
  // written again, so a default added here later does not reach existing profiles.
  if (!p.HasKey(PP_GAMES_PLAYED)) {
    p.SetInt(PP_CURRENT_EXP, 0);
    p.SetInt(PP_RANDOM_NAME, -1);
    p.SetInt(PP_LAST_MAP, -1);
    // The gift is due at 2 games played, and OnStart then moves the threshold on by 5: 2, 7, 12.
    p.SetInt(PP_FREE_SKIN, 2);
    p.SetInt(PP_GAMES_PLAYED, 0);
    p.SetInt(PP_OPTION_SOUND, 1);
    p.SetInt(PP_OPTION_VIBRATION, 1);
    p.SetInt(PP_OPTION_LUCK, 1);
    p.SetInt(PP_VIDEO_FREE_SKIN, 0);
    p.SetInt(PP_VIDEO_BONUS, 0);
    p.SetInt(PP_VIDEO_POWERS, 0);
    p.SetInt(PP_RATE, 5);
    p.SetInt(PP_LASTGAMERESULT, 0);
    p.SetInt(BASE_SKIN, 1);
    p.SetInt(PP_HABILITY_VIDEO_FREE, 0);
  }
  // Tested apart from the block above, so a profile that has one key but not the other gets just
  // the missing half. Without a level, money, ranking and the abilities restart from zero too.
  if (p.HasKey(PP_PLAYERLEVEL)) {
    // Re-mark the equipped skin as owned, only through the catalogue: skin ids share the
    // key space with the profile, and a crafted currentSkin ("money") must never become a
    // key. Without a catalogue nothing is known to be a skin, so nothing is written.
    const std::string skin = p.GetString(PP_CURRENT_SKIN);
    if (SkinsManager::instance) SkinsManager::instance->UnlockSkin(skin);
    else Log("profile: no skin catalogue in this scene; the equipped skin is not re-marked");
  } else {
    p.SetInt(PP_PLAYERLEVEL, 1);
    p.SetInt(PP_HABILITY_DAMAGE, 0);
    p.SetInt(PP_HABILITY_CRITIC, 0);
    p.SetInt(PP_HABILITY_LIFE, 0);
    p.SetInt(PP_HABILITY_MONEY, 0);
    p.SetInt(PP_HABILITY_SPIN, 0);
    p.SetInt(PP_HABILITY_SHIELD, 0);
    p.SetInt(PP_MONEY, 0);
    p.SetInt(PP_RANKING, 0);
  }
}

void CanvasController::OnCreate() {
  // An instance that is already set stays in place; a later controller does not replace it.
  if (!instance) instance = Handle<CanvasController>(this);
  // Must come before OnStart reads the thresholds: absent keys read 0, so gift, rating and games
  // played would all match at 0 on a new profile.
  FirstRunInitialisation();
  Engine::Get().SetTargetFrameRate(60);
}

void CanvasController::OnStart() {
  ShowObject(panelStart, true);
  // Hiding comes before the gift check below, which would otherwise have its panel switched off
  // again.
  for (auto* h : {&panelMatch, &panelEnd, &panelGift, &panelShop, &panelOptions, &panelRanking, &exitText})
    ShowObject(*h, false);
  MoneyRefresh();
  Tweens& tw = scene().tweens();
  if (GameObject* m = parentMoney.get()) {
    // The resting x is read before the shift, because it is the tween's target: the display starts
    // 400 to the right and springs back to where the scene placed it.
    const float x = m->localPosition().x;
    m->SetLocalPosition(m->localPosition() + glm::vec3(400, 0, 0));
    tw.MoveLocalX(*m, x, 1).ease(Ease::ElasticOut);
  }
  RefreshExp();
  if (GameObject* e = parentExp.get()) {
    const float x = e->localPosition().x;
    e->SetLocalPosition(e->localPosition() - glm::vec3(400, 0, 0));
    tw.MoveLocalX(*e, x, 1).ease(Ease::ElasticOut);
  }
  PrefStore& p = Prefs();
  if (p.GetInt(PP_FREE_SKIN) == p.GetInt(PP_GAMES_PLAYED)) {
    // The threshold moves before the panel opens, so reloading the scene with the same number of
    // games does not offer the gift twice.
    p.SetInt(PP_FREE_SKIN, WrapAdd(p.GetInt(PP_FREE_SKIN), 5));
    ShowPanelGift();
  }
  checkRate();
}

void CanvasController::OnFrame() {
  const float dt = DeltaTime();
  // A zero frame time is skipped to avoid dividing by it; 0.02 seconds shows as 50.
  if (Text* t = fps.get(); t && dt > 0) t->text = std::to_string(static_cast<int>(std::lround(1.0 / dt)));
  if (TheInput().KeyDown(Key::Back)) {
    // Leaving takes two presses: the first starts the routine that sets canExit, and a second one
    // quits while the flag is still up.
    if (canExit) System().Quit();
    else StartRoutine(rutineCanExit());
  }
}

Routine CanvasController::rutineCanExit() {
  canExit = true;
  if (GameObject* e = exitText.get()) {
    e->SetActive(true);
    e->SetLocalScale(glm::vec3(0));
    scene().tweens().Scale(*e, glm::vec3(1), 0.25);
  }
  // This wait is the window for the second press. The 0.25 second scaling runs inside it, and
  // afterwards the hint and the flag go together.
  co_await Wait(1.5);
  ShowObject(exitText, false);
  canExit = false;
}

void CanvasController::ShowPanelMatch() {
  if (GameObject* o = panelMatch.get())
    if (auto* pm = o->Get<PanelMatch>()) pm->StartPanel();
  Tweens& tw = scene().tweens();
  if (GameObject* m = parentMoney.get()) {
    tw.MoveLocalX(*m, m->localPosition().x + 400, 0.25);
    // The delayed call holds a handle rather than the raw pointer, so an object that is gone by
    // then is skipped. The delay equals the slide time, which hides the display once it has moved
    // out.
    Handle<GameObject> h(m);
    tw.DelayedCall(gameObject(), 0.25, [h] { ShowObject(h, false); });
  }
  if (GameObject* e = parentExp.get()) {
    tw.MoveLocalX(*e, e->localPosition().x - 400, 0.25);
    Handle<GameObject> h(e);
    tw.DelayedCall(gameObject(), 0.25, [h] { ShowObject(h, false); });
  }
}

void CanvasController::ShowPanelEnd() {
  if (Panel* end = PanelOf(panelEnd)) end->Activate();
  // Sets an absolute position, so the result does not depend on where ShowPanelMatch left the
  // display. Two seconds later it is shown and moves by -300, from 300 to 0; the experience
  // display mirrors this from -300.
  if (GameObject* m = parentMoney.get()) m->SetLocalPosition({300, 0, 0});
  if (GameObject* e = parentExp.get()) e->SetLocalPosition({-300, 0, 0});
  Tweens& tw = scene().tweens();
  Handle<GameObject> m = parentMoney, e = parentExp;
  Scene* s = &scene();
  tw.DelayedCall(gameObject(), 2, [m] { ShowObject(m, true); });
  tw.DelayedCall(gameObject(), 2, [m, s] {
    // The position is read when the call fires, not when it is scheduled.
    if (m) s->tweens().MoveLocalX(*m, m->localPosition().x - 300, 0.75).ease(Ease::ElasticOut);
  });
  tw.DelayedCall(gameObject(), 2, [e] { ShowObject(e, true); });
  tw.DelayedCall(gameObject(), 2, [e, s] {
    if (e) s->tweens().MoveLocalX(*e, e->localPosition().x + 300, 0.75).ease(Ease::ElasticOut);
  });
}

Panel* CanvasController::PanelOf(const Handle<GameObject>& panel) {
  GameObject* o = panel.get();
  return o ? o->Get<Panel>() : nullptr;
}

// A scene without the panel (small test scenes) says so and leaves the screen as it is.
void CanvasController::ShowPanel(const Handle<GameObject>& panel, const char* what) {
  if (Panel* p = PanelOf(panel)) p->Activate();
  else Logf("{}: no such panel in this scene", what);
}

void CanvasController::ShowPanelGift() { ShowPanel(panelGift, "PanelGift"); }
void CanvasController::ShowShop() { ShowPanel(panelShop, "PanelShop"); }

void CanvasController::ShowPanelOptions() {
  if (SoundManager::instance) SoundManager::instance->PlayClick();
  ShowPanel(panelOptions, "PanelOptions");
}

void CanvasController::ShowPanelRanking() { ShowPanel(panelRanking, "PanelRanking"); }

// Reloads the current scene by name; what has to outlive this must already be in the preference
// store.
void CanvasController::ResetScene() { Engine::Get().LoadScene(scene().name()); }

int CanvasController::GetCurrentMoney() { return Prefs().GetInt(PP_MONEY); }

// Both rewrite the whole value from a fresh read, so the label always shows the store.
void CanvasController::AddMoney(int _cantity) {
  StoreMoney(_cantity);
  MoneyRefresh();
}

// Leaves the label alone; a caller that wants the new sum on screen follows with MoneyRefresh.
void CanvasController::StoreMoney(int _cantity) { Prefs().SetInt(PP_MONEY, WrapAdd(_cantity, GetCurrentMoney())); }

void CanvasController::MoneyRest(int _cantity) {
  // The amount is widened before it is negated, since the lowest int has no positive counterpart
  // in 32 bits. There is no lower bound: 10 less 25 stores -15, so checking the balance is up to
  // the caller.
  Prefs().SetInt(PP_MONEY, WrapAdd(GetCurrentMoney(), -static_cast<int64_t>(_cantity)));
  MoneyRefresh();
}

void CanvasController::MoneyRefresh() {
  if (Text* t = money.get()) t->text = std::to_string(Prefs().GetInt(PP_MONEY));
}

void CanvasController::AddExp(int _newExp) {
  StoreExp(_newExp);
  RefreshExp();
}

void CanvasController::StoreExp(int _newExp) {
  PrefStore& p = Prefs();
  int64_t total = static_cast<int64_t>(p.GetInt(PP_CURRENT_EXP)) + _newExp;
  // Read before the level is written, because MaxExpLvl uses the stored level. If 100 are needed
  // and the total is 130, the level rises by one and 30 are kept. One call grants at most one
  // level; a larger surplus stays stored and counts at the next call.
  const int need = MaxExpLvl();
  if (total >= need) {
    p.SetInt(PP_PLAYERLEVEL, WrapAdd(p.GetInt(PP_PLAYERLEVEL), 1));
    total -= need;
  }
  p.SetInt(PP_CURRENT_EXP, WrapAdd(total, 0));
}

void CanvasController::RefreshExp() {
  PrefStore& p = Prefs();
  if (Text* t = playerLvl.get()) t->text = std::to_string(p.GetInt(PP_PLAYERLEVEL));
  // The bar shows progress within the current level: 30 of 120 fills a quarter.
  if (Image* i = currentExp.get()) {
    const int need = MaxExpLvl();
    // A stored level that makes the need zero would divide by zero; show an empty bar.
    i->SetFill(need != 0 ? static_cast<float>(p.GetInt(PP_CURRENT_EXP)) / static_cast<float>(need) : 0.0f);
  }
}

int CanvasController::MaxExpLvl() {
  // The need grows linearly with the stored level: a base of 100 and 20 per level would make 160
  // at level 3. The product is taken in 64 bits so that a huge stored level cannot overflow it.
  return WrapAdd(MatchTuning::EXP_BASE,
                 static_cast<int64_t>(MatchTuning::EXP_MULTI_PER_LEVEL) * Prefs().GetInt(PP_PLAYERLEVEL));
}

void CanvasController::ButtonTestAddThings() {
  AddExp(Rng().Range(35, 50));
  AddMoney(5000);
  // The start panel redraws its upgrade buttons when it is in the scene.
  if (GameObject* o = panelStart.get())
    if (auto* start = o->Get<PanelStart>()) start->RefreshPricePowers();
}

void CanvasController::checkRate() {
  PrefStore& p = Prefs();
  if (p.GetInt(PP_GAMES_PLAYED) != p.GetInt(PP_RATE)) return;
  // Moved on before the request starts, so a failed request is not repeated at the next load; from
  // the default the thresholds run 5, 30, 55.
  p.SetInt(PP_RATE, WrapAdd(p.GetInt(PP_RATE), 25));
  StartRoutine(rutineRequestReview());
}

Routine CanvasController::rutineRequestReview() {
  _reviewManager = &Review();
  auto request = _reviewManager->RequestReviewFlow();
  co_await Await(request);
  // A failed request ends here without a message, and nothing is launched.
  if (!request->ok()) co_return;
  // Launching needs the info from the finished request. The member holds it until the launch ends,
  // and Describe reports its token meanwhile.
  _playReviewInfo = std::make_shared<ReviewInfo>(request->value());
  auto launch = _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  co_await Await(launch);
  _playReviewInfo.reset();
}

// Publishes the state and operations under string names. Operations with a parameter or a result
// are bound by member pointer, the plain ones through lambdas.
void CanvasController::Describe(Fields& f) {
  f("panelStart", panelStart)("panelMatch", panelMatch)("panelShop", panelShop)("panelEnd", panelEnd)(
      "panelGift", panelGift)("panelOptions", panelOptions)("panelRanking", panelRanking)("parentMoney", parentMoney)(
      "money", money)("parentExp", parentExp)("playerLvl", playerLvl)("currentExp", currentExp)("fps", fps);
  f.Computed("_reviewManager", [this] { return Json(_reviewManager != nullptr); });
  f.Computed("_playReviewInfo", [this] { return _playReviewInfo ? Json(_playReviewInfo->token) : Json(nullptr); });
  f("exitText", exitText)("canExit", canExit);
  f.Op("GetCurrentMoney", this, &CanvasController::GetCurrentMoney);
  f.Op("ShowPanelMatch", [this] { ShowPanelMatch(); });
  f.Op("ShowPanelEnd", [this] { ShowPanelEnd(); });
  f.Op("ShowPanelGift", [this] { ShowPanelGift(); });
  f.Op("ShowShop", [this] { ShowShop(); });
  f.Op("ShowPanelOptions", [this] { ShowPanelOptions(); });
  f.Op("ShowPanelRanking", [this] { ShowPanelRanking(); });
  f.Op("ResetScene", [this] { ResetScene(); });
  f.Op("ButtonTestAddThings", [this] { ButtonTestAddThings(); });
  f.Op("AddMoney", this, &CanvasController::AddMoney);
  f.Op("MoneyRest", this, &CanvasController::MoneyRest);
  f.Op("AddExp", this, &CanvasController::AddExp);
}

}  // namespace vt
