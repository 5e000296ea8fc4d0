#include "app/simulate.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <ostream>
#include <unordered_set>

#include "core/GameManager.h"
#include "duel/LifeBar.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "menus/PanelStart.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/ui.h"
#include "platform/http/http.h"
#include "platform/http/scripted_http.h"
#include "platform/prefs/prefs.h"
#include "platform/services/ads.h"
#include "platform/services/review.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/scripted_review.h"
#include "platform/services/scripted_share.h"
#include "platform/services/share.h"
#include "platform/services/system.h"
#include "platform/services/vibrator.h"

namespace vt {
namespace {

constexpr double kFrameCapSeconds = 90;  // the match clock ends every duel at 60 s after the reveal

uint64_t SlotKey(SlotId id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }

// The bot's rule: tap while the barrel points at the opponent within the tolerance.
bool BarrelOnTarget(Tank& you, Tank& enemy, float toleranceDeg) {
  GameObject* muzzle = you.shotPoint.get();
  if (!muzzle) return false;
  glm::vec3 to = enemy.gameObject().position() - muzzle->position();
  to.y = 0;
  glm::vec3 fwd = muzzle->forward();
  fwd.y = 0;
  if (glm::length(to) < 1e-4f || glm::length(fwd) < 1e-4f) return false;
  const float c = glm::dot(glm::normalize(to), glm::normalize(fwd));
  return c >= std::cos(glm::radians(toleranceDeg));
}

}  // namespace

DuelSummary SimulateDuel(const SimulateOptions& o) {
  DuelSummary d;
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.SetFixedFrames(true);
  e.ResetTime();
  TheInput().Clear();
  TheRecorder().Clear();
  e.LoadScene("game");
  e.Frame();

  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->tankYou || !gm->tankEnemy) {
    Log("simulate: the game scene has no match controller with two tanks");
    return d;
  }
  Tank& you = *gm->tankYou;
  TankEnemy& enemy = *gm->tankEnemy;
  if (PanelStart* start = PanelStart::instance.get()) start->Play();
  else gm->StartGameButonPlay();

  const auto wallStart = std::chrono::steady_clock::now();
  // New objects join the end of the scene's list, so each frame looks only at the tail it
  // has not seen: bullets (who fired, critical or not) and sparkles (a hit on a tank).
  std::unordered_set<uint64_t> seen;
  double startedAt = -1;
  size_t cueSeen = 0;
  int liveTankContacts = 0, lifeHits = 0;
  const int64_t frameCap = static_cast<int64_t>(kFrameCapSeconds * 60);
  for (int64_t f = 0; f < frameCap && !gm->IsSomeoneDead(); ++f) {
    if (you.IsAlive() && you.CanShot() && BarrelOnTarget(you, enemy, o.aimToleranceDegrees)) {
      const glm::vec2 centre = ScreenSize() * 0.5f;
      TheInput().QueuePointerDown(centre);
      TheInput().QueuePointerUp(centre);
    }
    e.Frame();
    if (startedAt < 0 && you.CanShot()) startedAt = e.time().time;
    const auto& objects = e.scene()->objects();
    const bool over = gm->IsSomeoneDead();
    for (size_t i = objects.size(); i-- > 0;) {
      GameObject& obj = *objects[i];
      if (!seen.insert(SlotKey(obj.id())).second) break;
      if (obj.name == "sparkles") {
        if (!over) ++liveTankContacts;
      } else if (obj.name == "bullet" || obj.name == "bulletCritic") {
        const glm::vec3 p = obj.position();
        const bool byYou = glm::length(p - you.shotPoint->position()) < glm::length(p - enemy.shotPoint->position());
        (byYou ? d.shotsPlayer : d.shotsEnemy)++;
        if (obj.name == "bulletCritic") (byYou ? d.criticalsPlayer : d.criticalsEnemy)++;
      }
    }
    const auto& cues = TheRecorder().cues;
    for (; cueSeen < cues.size(); ++cueSeen)
      if (cues[cueSeen].cue == "PlayHit") ++lifeHits;
  }
  d.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  d.finished = gm->IsSomeoneDead();
  d.playerWon = d.finished && gm->GetWinnerGame() == TypeTank::Enemy;
  d.seconds = startedAt >= 0 ? e.time().time - startedAt : 0;
  d.damageDealt = gm->GetDamageToOtherTank();
  if (you.lifeBar) d.damageTaken = you.lifeBar->GetMaxLife() - you.lifeBar->GetCurrentLife();
  d.shieldAbsorbed = std::max(0, liveTankContacts - lifeHits);
  e.UnloadScene();
  return d;
}

int RunSimulate(const SimulateOptions& o, std::ostream& out) {
  log::SetTerminal(false);
  SetHttp(std::make_unique<ScriptedHttp>());
  SetAds(std::make_unique<ScriptedAds>());
  SetReview(std::make_unique<ScriptedReview>());
  SetSharing(std::make_unique<ScriptedShare>());
  SetVibratorHw(std::make_unique<RecordingVibrator>());
  SetSystem(std::make_unique<HeadlessSystem>());
  SetPrefs(MakeMemoryStore());
  if (o.abilityLevel != 0 || o.playerLevel != 1 || o.lifeLevel >= 0) {
    PrefStore& p = Prefs();
    p.SetInt("gamesPlayed", 0);
    p.SetInt("playerLevel", o.playerLevel);
    for (const char* k : {"habilityDamage", "habilityCritic", "habilityLife", "habilitySpin", "habilityShield"})
      p.SetInt(k, o.abilityLevel);
    if (o.lifeLevel >= 0) p.SetInt("habilityLife", o.lifeLevel);
  }
  Rng().Seed(o.seed);

  int won = 0, finished = 0;
  double seconds = 0, wall = 0, wallFull = 0;
  int fullLength = 0;
  int64_t dealt = 0, taken = 0, shots = 0, crits = 0, absorbed = 0;
  for (int i = 0; i < o.duels; ++i) {
    const DuelSummary d = SimulateDuel(o);
    out << fmt::format(
        "duel {:>4}: winner {:<6} {:5.2f} s  dealt {:4}  taken {:4}  shots {:3}/{:<3} criticals {:2}/{:<2} "
        "shield absorbed {:2}  ({:.1f} ms)\n",
        i + 1, d.finished ? (d.playerWon ? "player" : "enemy") : "none", d.seconds, d.damageDealt, d.damageTaken,
        d.shotsPlayer, d.shotsEnemy, d.criticalsPlayer, d.criticalsEnemy, d.shieldAbsorbed, d.wallMs);
    won += d.playerWon;
    finished += d.finished;
    seconds += d.seconds;
    wall += d.wallMs;
    if (d.seconds >= 59.9) {
      wallFull += d.wallMs;
      ++fullLength;
    }
    dealt += d.damageDealt;
    taken += d.damageTaken;
    shots += d.shotsPlayer + d.shotsEnemy;
    crits += d.criticalsPlayer + d.criticalsEnemy;
    absorbed += d.shieldAbsorbed;
  }
  const double n = std::max(1, o.duels);
  out << fmt::format(
      "total: {} duels, player won {}, enemy won {}, unfinished {}; mean {:.2f} s; dealt {} taken {}; shots {} "
      "criticals {} shield absorbed {}; wall {:.1f} ms per duel{}\n",
      o.duels, won, finished - won, o.duels - finished, seconds / n, dealt, taken, shots, crits, absorbed, wall / n,
      fullLength ? fmt::format(", {:.1f} ms per 60 s duel", wallFull / fullLength) : std::string());
  return finished == o.duels ? 0 : 1;
}

}  // namespace vt
