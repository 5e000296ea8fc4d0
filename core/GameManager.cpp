/*
 * Carries one match from the Play button to its result. StartGameButonPlay configures both tanks,
 * opens the match panel and reveals the opponent after a random wait; StartGame then makes both
 * tanks active. TankDied latches the first death, stops the timer and opens the end panel, while
 * TimerOut picks a loser by remaining life and force-kills its life bar instead of writing a
 * result itself. Component handles are tested before use, so a scene lacking some of them still
 * runs.
 */
#include "core/GameManager.h"

#include <cctype>

#include "core/CanvasController.h"
#include "duel/LifeBar.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "menus/PanelMatch.h"
#include "menus/SkinManagerEnemy.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/prefs/prefs.h"
#include "platform/services/review.h"

namespace vt {

Handle<GameManager> GameManager::instance;

GameManager::GameManager()
    : basicNames{"Lucas",  "Mateo", "Sofia",  "Valeria", "Hugo",   "Martina", "Leo",    "Alba",  "Daniel",
                 "Lucia",  "Pablo", "Irene",  "Bruno",   "Carla",  "Diego",   "Elena",  "Marco", "Nora",
                 "Oscar",  "Paula", "Ruben",  "Sara",    "Tomas",  "Vera",    "Adrian", "Clara", "Gael",
                 "Julia",  "Ivan",  "Noelia", "Samuel",  "Olivia", "Enzo",    "Maximo"} {}

void GameManager::OnCreate() {
  if (!instance) instance = Handle<GameManager>(this);
  Engine::Get().SetTargetFrameRate(60);
}

void GameManager::OnStart() {
  // The opponent stays hidden until rutineStartGame has given it a skin.
  if (tankEnemy) tankEnemy->Show(false);
  CheckReview();
}

// Asks for a review once the games played reach the stored threshold. A last result of 0 leaves
// the threshold alone, so the next start checks again.
void GameManager::CheckReview() {
  PrefStore& p = Prefs();
  if (p.GetInt(ProfileKeys::PP_GAMES_PLAYED) < p.GetInt(ProfileKeys::PP_RATE)) return;
  if (p.GetInt(ProfileKeys::PP_LASTGAMERESULT) == 0) return;
  Log("<color=green>REVIEW</color>");
  // The threshold moves before the request starts, so a failed request also waits 15 more games:
  // 10 becomes 25. The unsigned sum wraps where a signed one would be undefined.
  p.SetInt(ProfileKeys::PP_RATE,
           static_cast<int32_t>(static_cast<uint32_t>(p.GetInt(ProfileKeys::PP_RATE)) + 15u));
  StartRoutine(rutineReview());
}

// Waits on the review request; a match scene lasts far longer than the request does.
Routine GameManager::rutineReview() {
  auto request = Review().RequestReviewFlow();
  co_await Await(request);
  if (!request->ok()) co_return;
  Review().LaunchReviewFlow(request->value());
}

void GameManager::StartGameButonPlay() { StartRoutine(rutineStartGame()); }

Routine GameManager::rutineStartGame() {
  if (tankEnemy) tankEnemy->SetConfiguration();
  if (tankYou) tankYou->SetConfiguration();
  if (CanvasController::instance) CanvasController::instance->ShowPanelMatch();
  co_await Wait(Rng().Range(1.0f, 2.5f));
  // Looked up after the wait and used without another suspension, so no raw pointer is held across
  // the co_await. Without a panel the skin is set from an empty string.
  PanelMatch* panel = PanelMatch::instance.get();
  if (skinManagerEnemy) skinManagerEnemy->SetSkin(panel ? panel->GetFinalSkin() : std::string());
  if (tankEnemy) tankEnemy->Show(true);
  if (panel) panel->LoadEnemy();
}

void GameManager::StartGame() {
  if (tankYou) tankYou->SetActive(true);
  if (tankEnemy) tankEnemy->SetActive(true);
  damageToOtherTank = 0;
}

void GameManager::TankDied(TypeTank _typeTank) {
  // Only the first death counts; a second call must not change the result or open the end panel
  // again.
  if (someoneIsDead) return;
  if (_typeTank == TypeTank::Enemy) {
    if (tankYou) tankYou->Desactivate();
  } else if (tankEnemy) {
    tankEnemy->Desactivate();
  }
  // Set before ShowPanelEnd, so the result is settled by the time the panel is asked to open.
  // Until a death it holds its default, Player, so check IsSomeoneDead first.
  winner = _typeTank;
  someoneIsDead = true;
  if (PanelMatch::instance) PanelMatch::instance->StopTimer();
  if (CanvasController::instance) CanvasController::instance->ShowPanelEnd();
}

void GameManager::TimerOut() {
  if (!tankYou || !tankEnemy || !tankYou->lifeBar || !tankEnemy->lifeBar) return;
  const int p = tankYou->lifeBar->GetCurrentLife();
  const int e = tankEnemy->lifeBar->GetCurrentLife();
  // The lower life loses: 40 against 55 kills the player's tank. Equal lives are settled by a
  // random draw.
  if (p < e) tankYou->lifeBar->ForceKill();
  else if (p > e) tankEnemy->lifeBar->ForceKill();
  else if (Rng().Range(0, 2) == 1) tankEnemy->lifeBar->ForceKill();
  else tankYou->lifeBar->ForceKill();
}

void GameManager::AddDamageOtherTankValue(int _damage) {
  damageToOtherTank = static_cast<int>(static_cast<uint32_t>(damageToOtherTank) + static_cast<uint32_t>(_damage));
}

// Redraws until the index differs from the stored last one, so the list needs at least two names
// or the loop could spin forever. Index 4 with a draw of 7 gives "HUGO_7"; the number is not
// zero-padded.
std::string GameManager::RandomName() {
  PrefStore& p = Prefs();
  const int last = p.GetInt(ProfileKeys::PP_RANDOM_NAME);
  const int count = static_cast<int>(basicNames.size());
  int index = Rng().Range(0, count);
  while (index == last) index = Rng().Range(0, count);
  p.SetInt(ProfileKeys::PP_RANDOM_NAME, index);
  std::string name = basicNames[static_cast<size_t>(index)];
  // toupper is undefined for negative values other than EOF, hence the unsigned char cast.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_" + std::to_string(Rng().Range(0, 999));
}

void GameManager::Describe(Fields& f) {
  f("tankYou", tankYou)("tankEnemy", tankEnemy)("skinManagerEnemy", skinManagerEnemy)("someoneIsDead", someoneIsDead)(
      "winner", winner)("damageToOtherTank", damageToOtherTank)("basicNames", basicNames);
  f.Op("StartGameButonPlay", [this] { StartGameButonPlay(); });
  f.Op("StartGame", [this] { StartGame(); });
  f.Op("TimerOut", [this] { TimerOut(); });
  f.Op("TankDied", this, &GameManager::TankDied);
  f.Op("AddDamageOtherTankValue", this, &GameManager::AddDamageOtherTankValue);
  f.Op("GetDamageToOtherTank", this, &GameManager::GetDamageToOtherTank);
  f.Op("GetWinnerGame", this, &GameManager::GetWinnerGame);
  // Running this also stores the drawn index, so it affects the next name.
  f.Op("RandomName", [this] { Logf("match: made-up name {}", RandomName()); });
}

}  // namespace vt
