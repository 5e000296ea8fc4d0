/*
 * Carries the screen from the search for an opponent to the end of the match clock, as a chain of
 * routines. StartPanel runs two side by side: one keeps rewriting the enemy's name with random
 * letters, the other fetches finalEnemyName and finalEnemySkin. LoadEnemy stops the letters, fills
 * in a missing name, queues the reveal tweens and starts rutineStartGame, which fades the
 * backdrop, starts the game and then the countdown. StartPanel has to come first, because it lifts
 * the timer box that LoadEnemy brings down again.
 */
#include "menus/PanelMatch.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/ProfileKeys.h"
#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "menus/Skin.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/http/http.h"
#include "platform/prefs/prefs.h"
#include "protocol/answers.h"
#include "protocol/endpoints.h"

namespace vt {

Handle<PanelMatch> PanelMatch::instance;

namespace {

constexpr size_t kMaxNameBody = 4096;

// Assigned as a std::string: g++ 12 at -O3 mistakes the one-character literal's copy for an
// overlapping one (-Wrestrict).
const std::string kTimerOut = "0";

SoundManager* Sound() { return SoundManager::instance.get(); }

}  // namespace

void PanelMatch::OnCreate() {
  if (!instance) instance = this;
}

std::string PanelMatch::NameRequestUrl(const std::string& userId) {
  return RequestUrl(TheSettings().serviceUrl, kNamePath, PercentEncode(userId));
}

void PanelMatch::StartPanel() {
  if (yourName) {
    yourName->text = Tr("match.you");
    if (Prefs().HasKey(ProfileKeys::PP_USER_NAME)) yourName->text = Prefs().GetString(ProfileKeys::PP_USER_NAME);
    // The test compares texts, so a stored name that equals the translated word hides the caption
    // as well.
    if (GameObject* c = yourCaption.get()) c->SetActive(yourName->text != Tr("match.you"));
  }
  if (enemyName) enemyName->text = "???";
  gameObject().SetActive(true);
  if (vs) vs->SetLocalScale(glm::vec3(0));
  if (parentTimer) {
    glm::vec3 p = parentTimer->position();
    // Parked 300 units higher, for example from y 500 to 800; LoadEnemy's tween to y - 300 brings
    // it back to 500.
    parentTimer->SetPosition({p.x, p.y + 300, p.z});
  }
  // The letters loop has no end of its own, so the handle is kept for LoadEnemy to stop it.
  rutineVarRandomWords = StartRoutine(rutineRandomWords());
  if (textTimer) textTimer->text = std::to_string(time);
  StartRoutine(rutineGetRandomNameServer());
}

Routine PanelMatch::rutineRandomWords() {
  if (auto* s = Sound()) s->PlayWrite();
  for (;;) {
    const int n = Rng().Range(7, 11);
    std::string letters;
    // The 41 must match the length of kLetters, with valid indexes 0 to 40; change both together.
    for (int i = 0; i < n; ++i) letters += kLetters[Rng().Range(0, 41)];
    if (enemyName) enemyName->text = letters;
    co_await Wait(0.025);
  }
}

// The early returns leave both result strings untouched, so a failed request looks to LoadEnemy
// just like one still pending: an empty name, which it replaces. The HTTP status is only logged;
// whether the body parses decides.
Routine PanelMatch::rutineGetRandomNameServer() {
  const std::string userId = Prefs().GetString(ProfileKeys::PP_USER_ID);
  auto request = Http().Get(NameRequestUrl(userId), HttpOptions{.maxBody = kMaxNameBody});
  co_await Await(request);
  const HttpResult& r = request->result();
  if (r.connectionError) {
    Logf("matchmaking: the name request failed ({}); the opponent gets a generated name", ShortForLog(r.error));
    co_return;
  }
  auto answer = ParseNameAnswer(r.body);
  if (!answer) {
    Logf("matchmaking: the name answer (HTTP {}, {} bytes) has no \"|\"; the opponent gets a generated name",
         r.status, r.body.size());
    co_return;
  }
  // The parser keeps control, bidirectional and zero-width characters; a name is only ever
  // shown, so they go. A name left empty keeps the generated one.
  finalEnemyName = RemoveHidden(answer->name);
  // Kept even when cleaning has emptied the name, so a generated name can appear with the skin the
  // server sent.
  finalEnemySkin = answer->skinId;
  Logf("matchmaking: the name server sent \"{}\" wearing \"{}\"", ShortForLog(finalEnemyName),
       ShortForLog(finalEnemySkin));
}

std::string PanelMatch::GetFinalSkin() { return finalEnemySkin; }

void PanelMatch::TweenLater(const Handle<GameObject>& target, double delay, std::function<void(GameObject&)> start) {
  // A delayed call rather than a delayed tween: each tween reads where its target is when
  // it fires, the end point included.
  if (GameObject* t = target.get()) {
    // The callback runs after this function has returned, so it holds its own copy of the handle
    // and looks the object up again; a target gone by then is skipped.
    Handle<GameObject> h = target;
    t->scene().tweens().DelayedCall(*t, delay, [h, start] {
      if (GameObject* o = h.get()) start(*o);
    });
  }
}

void PanelMatch::LoadEnemy() {
  if (auto* s = Sound()) {
    s->StopWrite();
    s->PlayPlayerFound();
  }
  // Has to precede writing the final name, or the next pass of the loop, at most about 25 ms
  // later, would overwrite it with letters.
  StopRoutine(rutineVarRandomWords);
  Vibrator::Vibrate(75);
  if (finalEnemyName.empty() && GameManager::instance) finalEnemyName = GameManager::instance->RandomName();
  if (enemyName) enemyName->text = finalEnemyName;

  // The lambdas may capture tw by reference although they run later: it refers to the scene's
  // Tweens object, not to a local one.
  Tweens& tw = scene().tweens();
  // The cards part in opposite directions, each moving from 1.0 to 1.75 s and shrinking until 2.0
  // s. The emblem grows from 0.25 to 1.25 s and is shrunk away between 1.5 and 1.6 s.
  TweenLater(enemy, 1.0, [&tw](GameObject& o) { tw.MoveY(o, o.position().y + 1000, 0.75).ease(Ease::BackIn); });
  TweenLater(enemy, 1.0, [&tw](GameObject& o) { tw.Scale(o, glm::vec3(0), 1.0).ease(Ease::CircIn); });
  TweenLater(you, 1.0, [&tw](GameObject& o) { tw.MoveY(o, o.position().y - 1000, 0.75).ease(Ease::BackIn); });
  TweenLater(you, 1.0, [&tw](GameObject& o) { tw.Scale(o, glm::vec3(0), 1.0).ease(Ease::CircIn); });
  TweenLater(vs, 0.25, [&tw](GameObject& o) { tw.Scale(o, glm::vec3(4.5f), 1.0).ease(Ease::ElasticOut); });
  TweenLater(vs, 1.5, [&tw](GameObject& o) { tw.Scale(o, glm::vec3(0), 0.1); });

  if (GameObject* t = parentTimer.get()) tw.MoveY(*t, t->position().y - 300, 0.5).ease(Ease::ElasticOut);
  StartRoutine(rutineStartGame());
}

Routine PanelMatch::rutineStartGame() {
  co_await Wait(1.5);
  // The starting alpha is read once and a thirtieth of it taken off per frame: from 0.6 that is
  // 0.02 a frame. Without a backdrop image the 30 frames still pass, so the game starts no
  // earlier.
  const float a0 = backImage ? backImage->color.a : 0.0f;
  for (int i = 0; i < 30; ++i) {
    if (backImage) {
      // Clamped: thirty float steps may end a hair below zero.
      const float a = std::max(0.0f, backImage->color.a - a0 / 30);
      backImage->color = {0, 0, 0, a};
    }
    co_await NextFrame();
  }
  if (back) back->SetActive(false);
  if (GameManager::instance) GameManager::instance->StartGame();
  timer = StartRoutine(rutineTimer());
}

// Counts down on a copy of time, so a change to the field during a match has no effect on it. A
// length of zero or less skips the loop and reports the time-out at once.
Routine PanelMatch::rutineTimer() {
  const int T = time;
  for (int i = 0;; ++i) {
    const int r = T - i;
    if (r <= 0) break;
    if (textTimer) textTimer->text = std::to_string(r);
    // The last quarter is yellow and the last tenth red, red winning where both hold. With T = 60,
    // yellow starts at i = 45 (15 shown) and red at i = 54 (6 shown). Dividing by 10.0 and 4.0
    // keeps the fractions for lengths that do not divide evenly.
    const bool red = i >= T - T / 10.0, yellow = i >= T - T / 4.0;
    if (red || yellow) {
      if (textTimer) textTimer->color = red ? kTimerRed : kTimerYellow;
      if (auto* s = Sound()) s->PlayTimeSeconds();
    }
    co_await Wait(1);
  }
  if (textTimer) textTimer->text = kTimerOut;
  if (parentTimer)
    if (auto* img = parentTimer->Get<Image>()) img->color = {1, 0, 0, 0.5f};
  if (GameManager::instance) GameManager::instance->TimerOut();
  // Leaves the red box in view for a second before it moves out by the same 300 units it came in.
  co_await Wait(1);
  if (GameObject* t = parentTimer.get()) scene().tweens().MoveY(*t, t->position().y + 300, 0.5).ease(Ease::ElasticOut);
}

void PanelMatch::StopTimer() {
  // Stopping the routine drops whatever is left of it, including the TimerOut call and the box's
  // exit.
  if (timer.state()) StopRoutine(timer);
}

void PanelMatch::HideTimer() {
  if (GameObject* t = parentTimer.get()) t->SetActive(false);
}

void PanelMatch::Describe(Fields& f) {
  f("you", you)("enemy", enemy)("yourName", yourName)("yourCaption", yourCaption)("enemyName", enemyName)("vs", vs)("back", back)(
      "backImage", backImage)("parentTimer", parentTimer)("textTimer", textTimer);
  f.Computed("timer", [this] { return Json(timer.running()); });
  f("time", time)("finalEnemyName", finalEnemyName)("finalEnemySkin", finalEnemySkin);
  f.Computed("rutineVarRandomWords", [this] { return Json(rutineVarRandomWords.running()); });
  f.Op("StartPanel", [this] { StartPanel(); });
  f.Op("GetFinalSkin", this, &PanelMatch::GetFinalSkin);
  f.Op("LoadEnemy", [this] { LoadEnemy(); });
  f.Op("StopTimer", [this] { StopTimer(); });
  f.Op("HideTimer", [this] { HideTimer(); });
}

}  // namespace vt
