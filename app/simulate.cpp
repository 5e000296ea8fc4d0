#include "app/simulate.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <unistd.h>
#include <functional>
#include <limits>
#include <map>
#include <cmath>
#include <fmt/format.h>
#include <ostream>
#include <unordered_set>

#include "app/scenario/headless_services.h"
#include "core/GameManager.h"
#include "core/ProfileKeys.h"
#include "duel/DuelTuning.h"
#include "duel/LifeBar.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "menus/PanelEnd.h"
#include "menus/PanelGift.h"
#include "menus/PanelMatch.h"
#include "menus/PanelShop.h"
#include "menus/PanelStart.h"
#include "menus/powerButton.h"
#include "menus/SkinUi.h"
#include "menus/SkinsManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/ui.h"
#include "platform/http/http.h"
#include "platform/http/scripted_http.h"
#include "platform/physics/physics.h"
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

// The match clock ends every duel 60 s after the countdown; the matchmaking before it may
// take its longest wait, so the cap leaves room for both.
constexpr double kFrameCapSeconds = 150;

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

// The signed angle in degrees from the barrel to the opponent, about the up axis.
bool AimOffset(Tank& you, Tank& enemy, float& degrees) {
  GameObject* muzzle = you.shotPoint.get();
  if (!muzzle) return false;
  glm::vec3 to = enemy.gameObject().position() - muzzle->position();
  glm::vec3 fwd = muzzle->forward();
  if (glm::length(glm::vec2(to.x, to.z)) < 1e-4f || glm::length(glm::vec2(fwd.x, fwd.z)) < 1e-4f) return false;
  const float cross = fwd.z * to.x - fwd.x * to.z;
  degrees = glm::degrees(std::atan2(cross, fwd.x * to.x + fwd.z * to.z));
  return true;
}

// The human-like bot's own draws (splitmix64), apart from the game's generator.
class HumanHand {
 public:
  explicit HumanHand(const SimulateOptions& o) : o_(o), state_(o.seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { Draw(); }
  double error = 0, reaction = 0;
  double tapAt = -1;  // when the seen shot is tapped; -1 while looking
  bool seen = false;  // lastOffset and lastAhead hold the previous frame's
  double lastOffset = 0, lastAhead = 0;

  void Draw() {
    error = Normal() * o_.aimErrorDegrees;
    reaction = std::max(0.1, o_.reactionSeconds + Normal() * o_.reactionSpread);
  }

 private:
  double Uniform() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  }
  double Normal() {
    const double u = std::max(Uniform(), 1e-12), v = Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
  const SimulateOptions& o_;
  uint64_t state_;
};

// The buttons that call `operation` on `target`, looked up again only once the scene's
// components have changed (a panel made or destroyed), not on every frame the bot waits.
const std::vector<Handle<Button>>& ButtonsOf(Scene& scene, Component& target, const char* operation) {
  struct Found {
    uint64_t version = 0;
    std::vector<Handle<Button>> buttons;
  };
  static std::map<std::pair<uint64_t, std::string>, Found> cache;
  if (cache.size() > 64) cache.clear();  // targets of scenes long gone
  // The target's slot generation tells a reloaded scene's component from the old one.
  auto [it, made] = cache.try_emplace({SlotKey(target.id()), operation});
  Found& f = it->second;
  if (made || f.version != scene.version()) {
    f.version = scene.version();
    f.buttons.clear();
    for (Button* b : scene.All<Button>())
      if (b->target.get() == &target && b->operation == operation) f.buttons.emplace_back(b);
  }
  return f.buttons;
}

// The scenario runner's `press`: only a button that is active in the hierarchy and enabled.
Button* PressableButton(Component* target, const char* operation) {
  Scene* scene = Engine::Get().scene();
  if (!target || !scene) return nullptr;
  for (const Handle<Button>& h : ButtonsOf(*scene, *target, operation))
    if (Button* b = h.get(); b && b->target.get() == target && b->operation == operation &&
                             b->gameObject().activeInHierarchy() && b->interactable && b->enabled())
      return b;
  return nullptr;
}

// Runs frames until `done` holds, at most `seconds` of game time.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  Engine& e = Engine::Get();
  const double until = e.time().time + seconds;
  while (!done()) {
    if (e.time().time >= until) return false;
    e.Frame();
  }
  return true;
}

// Waits for the button to be pressable, then presses it. The target is asked again each
// frame, so a singleton's instance follows a scene that reloads meanwhile.
bool PressWhenShown(const std::function<Component*()>& target, const char* operation, double seconds) {
  Button* b = nullptr;
  // A player cannot press before the panel's first frame: until then the scene shows nothing
  // and the panel's first-frame step has yet to hide or arrange its buttons.
  auto ready = [&] {
    Component* t = target();
    return t && t->started() && (b = PressableButton(t, operation)) != nullptr;
  };
  if (!RunUntil(ready, seconds)) return false;
  return b->Click();
}

bool PressWhenShown(Component* target, const char* operation, double seconds) {
  const Handle<Component> h(target);
  return PressWhenShown([h] { return h.get(); }, operation, seconds);
}

Component* StartPanel() { return PanelStart::instance.get(); }

// Added after the tanks, so its physics step runs after their drift in every step: notes
// the first step that finds a tank's collider reaching past the floor rectangle.
class ArenaWatch : public Component {
  VT_COMPONENT(ArenaWatch)
 public:
  Handle<Tank> you, enemy;
  glm::vec2 halfFloor{0};
  std::string escape;  // where both tanks stood
  double escapedAt = 0;

  void OnPhysics() override {
    if (!escape.empty() || !you || !enemy) return;
    if (!Outside(*you) && !Outside(*enemy)) return;
    escapedAt = Engine::Get().time().time;
    escape = fmt::format("the player's tank stood at {} and the opponent's at {} (collider radius {}, floor +-{} by +-{})",
                         Where(*you), Where(*enemy), Radius(*you), halfFloor.x, halfFloor.y);
  }

 private:
  static float Radius(Tank& t) {
    const Collider* c = t.gameObject().Get<Collider>();
    return c ? c->radius : 0;
  }
  bool Outside(Tank& t) const {
    const glm::vec3 p = t.gameObject().position();
    const float r = Radius(t);
    constexpr float kSlack = 1e-3f;
    return std::abs(p.x) + r > halfFloor.x + kSlack || std::abs(p.z) + r > halfFloor.y + kSlack;
  }
  static std::string Where(Tank& t) {
    const glm::vec3 p = t.gameObject().position();
    return fmt::format("({:.3f}, {:.3f})", p.x, p.z);
  }
};

// The duel from Play to the first death, with the bot's taps.
void PlayDuel(GameManager& gm, const SimulateOptions& o, DuelSummary& d) {
  Engine& e = Engine::Get();
  Tank& you = *gm.tankYou;
  TankEnemy& enemy = *gm.tankEnemy;
  const auto wallStart = std::chrono::steady_clock::now();
  const double gameStart = e.time().time;
  const int64_t stepsStart = e.time().physicsSteps;
  // New objects join the end of the scene's list, so each frame looks only at the tail it
  // has not seen: bullets (who fired, critical or not) and sparkles (a hit on a tank).
  std::unordered_set<uint64_t> seen;
  double startedAt = -1;
  size_t cueSeen = TheRecorder().cues.size();
  int liveTankContacts = 0, lifeHits = 0;
  const DuelTuning tuning = LoadDuelTuning();
  ArenaWatch& watch = e.scene()->Create("arenaWatch").Add<ArenaWatch>();
  watch.you = Handle<Tank>(you);
  watch.enemy = Handle<Tank>(static_cast<Tank&>(enemy));
  watch.halfFloor = {tuning.arenaWidth / 2, tuning.arenaDepth / 2};
  const Handle<ArenaWatch> watching(watch);
  double nextTap = 0;
  HumanHand hand(o);
  const int64_t frameCap = static_cast<int64_t>(kFrameCapSeconds * 60);
  for (int64_t f = 0; f < frameCap && !gm.IsSomeoneDead() && watching && watching->escape.empty(); ++f) {
    bool tap = false;
    if (o.human) {
      // A player who has learnt the spin taps ahead of the barrel reaching the aim point by
      // the reaction time they expect; the drawn reaction's difference from it is how late
      // (or early) the tap lands, and the aim point itself is off by the drawn error.
      float off = 0;
      const double lead = o.anticipationSeconds - hand.reaction;  // > 0: the tap lands early
      if (hand.tapAt < 0 && AimOffset(you, enemy, off)) {
        const double rate = hand.seen ? (off - hand.lastOffset) * 60 : 0;  // degrees a second
        const double ahead = off + rate * std::max(0.0, lead) - hand.error;
        const bool crossed = hand.seen && std::abs(off - hand.lastOffset) < 90 &&
                             (std::abs(ahead) <= 1 || (ahead > 0) != (hand.lastAhead > 0));
        hand.seen = true;
        hand.lastOffset = off;
        hand.lastAhead = ahead;
        if (crossed && you.IsAlive() && you.CanShot()) hand.tapAt = e.time().time + std::max(0.0, -lead);
      }
      if (hand.tapAt >= 0 && e.time().time + 1e-9 >= hand.tapAt) {
        hand.seen = false;
        tap = true;
        hand.tapAt = -1;
        hand.Draw();
      }
    } else {
      tap = o.tapEverySeconds > 0 ? startedAt >= 0 && e.time().time + 1e-9 >= nextTap
                                  : you.IsAlive() && you.CanShot() && BarrelOnTarget(you, enemy, o.aimToleranceDegrees);
    }
    if (tap) {
      const glm::vec2 centre = ScreenSize() * 0.5f;
      TheInput().QueuePointerDown(centre);
      TheInput().QueuePointerUp(centre);
      nextTap += o.tapEverySeconds;
    }
    e.Frame();
    if (startedAt < 0 && you.CanShot()) nextTap = startedAt = e.time().time;
    const auto& objects = e.scene()->objects();
    const bool over = gm.IsSomeoneDead();
    for (size_t i = objects.size(); i-- > 0;) {
      GameObject& obj = *objects[i];
      if (!seen.insert(SlotKey(obj.id())).second) break;
      if (obj.name == "sparkles") {
        if (!over) ++liveTankContacts;
        const glm::vec3 p = obj.position();
        const bool onEnemy = glm::length(p - enemy.gameObject().position()) < glm::length(p - you.gameObject().position());
        (onEnemy ? d.hitsPlayer : d.hitsEnemy)++;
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
  d.gameSeconds = e.time().time - gameStart;
  d.physicsSteps = e.time().physicsSteps - stepsStart;
  if (watching && !watching->escape.empty())
    d.escape = fmt::format("{:.3f} s into the duel {}", watching->escapedAt - startedAt, watching->escape);
  d.finished = gm.IsSomeoneDead();
  d.playerWon = d.finished && gm.GetWinnerGame() == TypeTank::Enemy;
  d.seconds = startedAt >= 0 ? e.time().time - startedAt : 0;
  d.damageDealt = gm.GetDamageToOtherTank();
  if (you.lifeBar) d.damageTaken = you.lifeBar->GetMaxLife() - you.lifeBar->GetCurrentLife();
  d.shieldAbsorbed = std::max(0, liveTankContacts - lifeHits);
  const int drawn[5] = {enemy.GetHabilityDamageLvl(), enemy.GetHabilityCriticLvl(), enemy.GetHabilityLifeLvl(),
                        enemy.GetHabilitySpinLvl(), enemy.GetHabilityShieldLvl()};
  std::copy(std::begin(drawn), std::end(drawn), d.enemyLevels);
}

// A label's number: "+42 EXP." reads 42, "-17" reads -17; anything else 0.
int LabelNumber(const Handle<Text>& label) {
  const Text* t = label.get();
  if (!t) return 0;
  try {
    return std::stoi(t->text);
  } catch (const std::exception&) {
    return 0;
  }
}

// Runs until the scene that held `old` has been replaced and the new scene's first frame
// has run. A handle to an object of a scene that was destroyed reads empty.
bool AwaitReload(const Handle<GameManager>& old, double seconds) {
  if (!RunUntil([&] { return !old; }, seconds)) return false;
  Engine::Get().Frame();
  return true;
}

GameManager* MatchController() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->tankYou && gm->tankEnemy ? gm : nullptr;
}

void LoadGameScene() {
  Engine& e = Engine::Get();
  e.UnloadScene();
  e.SetFixedFrames(true);
  e.ResetTime();
  TheInput().Clear();
  TheRecorder().Clear();
  e.LoadScene("game");
  e.Frame();
}


int Money() { return Prefs().GetInt(ProfileKeys::PP_MONEY); }

void RunFor(double seconds) {
  RunUntil([] { return false; }, seconds);
}

// Presses the cheapest affordable upgrade in its coin look until none is left, checking
// each purchase: the price taken once, money never below 0, one level, at most the cap.
void BuyUpgrades(MatchSummary& m) {
  PanelStart* start = PanelStart::instance.get();
  if (!start) return;
  for (int n = 0; n < 6 * MatchTuning::HABILITY_LEVEL_MAX; ++n) {
    powerButton* pick = nullptr;
    int price = 0;
    for (auto& h : start->powers) {
      powerButton* b = h.get();
      if (!b || (b->pricePanelFreeVideo && b->pricePanelFreeVideo->activeInHierarchy())) continue;
      if (!PressableButton(b, "Compra")) continue;
      const int p = HabilityPrice(b->startPrice, b->pricePlus, Prefs().GetInt(HabilityKey(b->typePower)));
      if (p > Money()) continue;  // still in the coin look from an earlier refresh
      if (!pick || p < price) pick = b, price = p;
    }
    if (!pick) return;
    const std::string& key = HabilityKey(pick->typePower);
    const int money = Money(), level = Prefs().GetInt(key);
    PressableButton(pick, "Compra")->Click();
    const int moneyAfter = Money(), levelAfter = Prefs().GetInt(key);
    if (moneyAfter != money - price || moneyAfter < 0 || levelAfter != level + 1 ||
        levelAfter > MatchTuning::HABILITY_LEVEL_MAX) {
      m.violation = fmt::format("buying {} level {} for {} with {} coins left {} coins and level {}", key, level + 1,
                                price, money, moneyAfter, levelAfter);
      return;
    }
    m.spent += price;
    ++m.upgradesBought;
    RunFor(0.15);  // the confirm sequence refreshes the row
  }
}

// Opens the shop from the start panel, taps the cheapest locked skin it can afford and
// closes the shop again, checking the coins, the ownership and the equipped skin.
void BuySkin(MatchSummary& m) {
  if (!PressWhenShown(PanelStart::instance.get(), "OpenShop", 2)) {
    m.violation = "the start panel's shop button never showed";
    return;
  }
  Engine::Get().Frame();
  Scene* scene = Engine::Get().scene();
  SkinUi* pick = nullptr;
  for (SkinUi* cell : scene->All<SkinUi>())
    if (cell->bloqued && cell->skin.price <= Money() && PressableButton(cell, "Click") &&
        (!pick || cell->skin.price < pick->skin.price))
      pick = cell;
  if (pick) {
    const int money = Money(), price = pick->skin.price;
    const std::string id = pick->skin.id;
    PressableButton(pick, "Click")->Click();
    Engine::Get().Frame();
    const int after = Money();
    if (after != money - price || after < 0 || Prefs().GetInt(id) != 1 ||
        Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN) != id) {
      m.violation = fmt::format("buying skin \"{}\" for {} with {} coins left {} coins, owned {}, worn \"{}\"", id,
                                price, money, after, Prefs().GetInt(id),
                                Prefs().GetString(ProfileKeys::PP_CURRENT_SKIN));
      return;
    }
    m.spent += price;
    ++m.skinsBought;
    m.skinBought = id;
  }
  PanelShop* shop = nullptr;
  for (PanelShop* s : scene->All<PanelShop>()) shop = s;
  if (!PressWhenShown(shop, "Close", 1)) m.violation = "the shop's close button never showed";
}

// The price of the cheapest skin of the catalogue not owned yet; INT_MAX when none is left.
int CheapestLockedSkin() {
  int cheapest = std::numeric_limits<int>::max();
  if (SkinsManager* catalogue = SkinsManager::instance.get())
    for (const Skin& skin : catalogue->GetAllSkins())
      if (skin.price > 0 && Prefs().GetInt(skin.id) != 1) cheapest = std::min(cheapest, skin.price);
  return cheapest;
}

// Presses every upgrade in its free-video look and waits for the video's level.
void TakeUpgradeVideos(MatchSummary& m) {
  PanelStart* start = PanelStart::instance.get();
  if (!start) return;
  for (auto& h : start->powers) {
    powerButton* b = h.get();
    if (!b || !b->pricePanelFreeVideo || !b->pricePanelFreeVideo->activeInHierarchy()) continue;
    Button* press = PressableButton(b, "Compra");
    if (!press) continue;
    const std::string& key = HabilityKey(b->typePower);
    const int level = Prefs().GetInt(key), money = Money();
    press->Click();
    if (!RunUntil([&] { return Prefs().GetInt(key) != level; }, 3)) continue;  // the video did not pay
    if (Prefs().GetInt(key) != level + 1 || Money() != money) {
      m.violation = fmt::format("the {} upgrade video took level {} to {} and coins {} to {}", key, level,
                                Prefs().GetInt(key), money, Money());
      return;
    }
    ++m.videosTaken;
    RunFor(0.15);
  }
}

// Stops the end panel's arrow wherever it stands and watches the multiplier video, then
// waits for Continue to show again.
void TakeMultiplierVideo(PanelEnd& end, MatchSummary& m) {
  Button* stop = PressableButton(&end, "ClickStopVideoBonus");
  if (!stop) return;
  const int64_t money = Money();
  stop->Click();
  m.multiplier = end.multiplierBonus;
  RunFor(0.1);
  if (!RunUntil([&] { return PressableButton(&end, "Continue") != nullptr; }, 5)) {
    m.failure = "the end panel's Continue after the multiplier video";
    return;
  }
  m.videoCoins = Money() - money;
  ++m.videosTaken;
}

// The resident set of this process in KiB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

DuelSummary SimulateDuel(const SimulateOptions& o) {
  DuelSummary d;
  LoadGameScene();
  GameManager* gm = MatchController();
  if (!gm) {
    Log("simulate: the game scene has no match controller with two tanks");
    return d;
  }
  if (!PressWhenShown(StartPanel, "Play", 5)) {
    Log("simulate: the start panel's Play button never showed");
    return d;
  }
  PlayDuel(*gm, o, d);
  Engine::Get().UnloadScene();
  return d;
}

namespace {

// A scene start may open the gift panel over the start panel: redeem it; the video pays
// with a reload, and the schedule has moved on, so the next scene opens on the start panel.
// Empty `failure` and the redeemed skin's id in `redeemed` when it came round.
void RedeemOpenGift(std::string& redeemed, std::string& failure) {
  PanelGift* gift = PanelGift::instance.get();
  if (!gift || !gift->gameObject().activeInHierarchy()) return;
  const Handle<GameManager> scene = GameManager::instance;
  if (!RunUntil([&] { return gift->redem && gift->redem->localScale().x >= 1.0f; }, 5) ||
      !PressWhenShown(gift, "Redem", 1)) {
    failure = "the gift panel's Redeem button";
    return;
  }
  const std::string offered = gift->skinGift.id;
  if (!AwaitReload(scene, 5)) {
    failure = "the reload after the gift video";
    return;
  }
  redeemed = offered;
}

}  // namespace

MatchSummary SimulateMatch(const SimulateOptions& o, int index) {
  MatchSummary m;
  // Only a run's first scene can still hold an offer here: later ones are redeemed as the
  // match that reloaded onto them ends.
  RedeemOpenGift(m.giftRedeemed, m.failure);
  if (!m.failure.empty()) return m;
  if (o.soak) {
    // Shop days come first, or the upgrades would always take the coins a skin needs.
    if (o.shopEvery > 0 && index % o.shopEvery == o.shopEvery - 1) BuySkin(m);
    if (m.violation.empty()) BuyUpgrades(m);
  } else if (o.buying == Buying::Greedy) {
    BuyUpgrades(m);
  } else if (o.buying == Buying::Saver) {
    if (CheapestLockedSkin() <= Money()) BuySkin(m);
  } else if (o.buying == Buying::Videos) {
    TakeUpgradeVideos(m);
  }
  if (!m.violation.empty()) return m;
  if (!PressWhenShown(StartPanel, "Play", 5)) {
    m.failure = "the start panel's Play button";
    return m;
  }
  // Taken after the press: a scene start with no gift left to offer reloads at once, so
  // the controller seen before the Play button showed may belong to a scene already gone.
  GameManager* gm = MatchController();
  if (!gm) {
    m.failure = "a match controller with two tanks";
    return m;
  }
  PlayDuel(*gm, o, m.duel);
  if (!m.duel.escape.empty()) return m;
  if (!m.duel.finished) {
    const LifeBar* you = gm->tankYou->lifeBar.get();
    const LifeBar* foe = gm->tankEnemy->lifeBar.get();
    m.failure = fmt::format("the end of the duel (life {} against {} after {:.1f} s, clock \"{}\")",
                            you ? you->GetCurrentLife() : -1, foe ? foe->GetCurrentLife() : -1, m.duel.seconds,
                            PanelMatch::instance && PanelMatch::instance->textTimer ? PanelMatch::instance->textTimer->text
                                                                                    : std::string("?"));
    return m;
  }
  PanelEnd* end = PanelEnd::instance.get();
  // The tally has paid its coins once Continue shows.
  if (!end || !RunUntil([&] { return PressableButton(end, "Continue") != nullptr; }, 20)) {
    m.failure = "the end panel's Continue button";
    return m;
  }
  m.tally.exp = LabelNumber(end->expText);
  m.tally.ranking = LabelNumber(end->copasText);
  m.tally.damage = LabelNumber(end->damage);
  m.tally.win = LabelNumber(end->win);
  m.tally.moneyBonus = LabelNumber(end->moneyBonus);
  m.tally.coins = LabelNumber(end->total);
  if (o.buying == Buying::Videos) TakeMultiplierVideo(*end, m);
  if (!m.failure.empty()) return m;
  const Handle<GameManager> scene = GameManager::instance;
  PressableButton(end, "Continue")->Click();
  if (!AwaitReload(scene, 2) || !PanelStart::instance || !PanelStart::instance->gameObject().activeInHierarchy()) {
    m.failure = "the next start screen";
    return m;
  }
  // The next start screen's offer is this match's to take: a run that ends here must not
  // leave it open, its schedule already moved on.
  RedeemOpenGift(m.giftAfter, m.failure);
  if (!m.failure.empty()) return m;
  m.completed = true;
  return m;
}

namespace {

// What the profile must hold after the printed tallies, by the profile's own rules.
struct Expected {
  int64_t money = 0, ranking = 0, gamesPlayed = 0;
  int level = 1, exp = 0;
  std::vector<std::string> gifts;

  void Add(const MatchTally& t) {
    money += t.coins;
    ranking = std::max<int64_t>(0, ranking + t.ranking);  // a defeat never takes it below 0
    ++gamesPlayed;
    // At most one level per award, the rest carried (level L needs 100 + 15 L).
    exp += t.exp;
    if (const int need = 100 + 15 * level; exp >= need) {
      ++level;
      exp -= need;
    }
  }
};

}  // namespace

namespace {

// The rules the profile keeps after every match; empty when they hold.
std::string BrokenInvariant(int64_t gamesPlayed) {
  PrefStore& p = Prefs();
  if (const int money = p.GetInt(ProfileKeys::PP_MONEY); money < 0) return fmt::format("money {} below 0", money);
  if (const int r = p.GetInt(ProfileKeys::PP_RANKING); r < 0) return fmt::format("ranking {} below 0", r);
  if (const int g = p.GetInt(ProfileKeys::PP_GAMES_PLAYED); g != gamesPlayed)
    return fmt::format("gamesPlayed {} after {} matches", g, gamesPlayed);
  for (const std::string* key : ProfileKeys::HABILITIES)
    if (const int l = p.GetInt(*key); l < 0 || l > MatchTuning::HABILITY_LEVEL_MAX)
      return fmt::format("{} at level {}", *key, l);
  return {};
}

}  // namespace

void InstallHeadlessServices(const SimulateOptions& o) {
  log::SetTerminal(false);
  log::SetRecording(false);
  InstallHeadless({.keepHttp = o.keepHttp});
  if (!o.keepStore) SetPrefs(MakeMemoryStore());
}

void StartRun(const SimulateOptions& o) {
  InstallHeadlessServices(o);
  if (o.abilityLevel != 0 || o.playerLevel != 1 || o.lifeLevel >= 0) {
    PrefStore& p = Prefs();
    p.SetInt(ProfileKeys::PP_GAMES_PLAYED, 0);
    p.SetInt(ProfileKeys::PP_FREE_SKIN, 2);  // as the first run leaves it, so no gift opens at once
    p.SetInt(ProfileKeys::PP_PLAYERLEVEL, o.playerLevel);
    for (const std::string* k : {&ProfileKeys::PP_HABILITY_DAMAGE, &ProfileKeys::PP_HABILITY_CRITIC,
                                 &ProfileKeys::PP_HABILITY_LIFE, &ProfileKeys::PP_HABILITY_SPIN,
                                 &ProfileKeys::PP_HABILITY_SHIELD})
      p.SetInt(*k, o.abilityLevel);
    if (o.lifeLevel >= 0) p.SetInt(ProfileKeys::PP_HABILITY_LIFE, o.lifeLevel);
  }
  if (!o.profile.empty()) {
    // Over a whole first-run profile, so every key the profile does not name has its default.
    LoadGameScene();
    Engine::Get().UnloadScene();
    for (const auto& [key, value] : o.profile) Prefs().SetInt(key, value);
  }
  Rng().Seed(o.seed);
  LoadGameScene();
}

int RunSimulate(const SimulateOptions& o, std::ostream& out) {
  StartRun(o);

  PrefStore& p = Prefs();
  Expected want;
  want.money = p.GetInt(ProfileKeys::PP_MONEY);
  want.ranking = p.GetInt(ProfileKeys::PP_RANKING);
  want.gamesPlayed = p.GetInt(ProfileKeys::PP_GAMES_PLAYED);
  want.level = p.GetInt(ProfileKeys::PP_PLAYERLEVEL);
  want.exp = p.GetInt(ProfileKeys::PP_CURRENT_EXP);
  const int videosBefore = p.GetInt(ProfileKeys::PP_VIDEO_FREE_SKIN);

  int won = 0, finished = 0, played = 0;
  double seconds = 0, wall = 0, wallFull = 0;
  int fullLength = 0;
  int64_t dealt = 0, taken = 0, shots = 0, crits = 0, absorbed = 0;
  std::string failure, equipped;
  int upgrades = 0, skins = 0;
  long rssFirst = -1, rssLast = -1;
  const auto wallStart = std::chrono::steady_clock::now();
  const double gameStart = Engine::Get().time().time;
  for (int i = 0; i < o.duels; ++i) {
    TheRecorder().Clear();  // what the services recorded is read within one match only
    const MatchSummary m = SimulateMatch(o, i);
    if (!m.giftRedeemed.empty()) {
      out << fmt::format("gift before match {}: redeemed \"{}\"\n", i + 1, m.giftRedeemed);
      want.gifts.push_back(m.giftRedeemed);
      equipped = m.giftRedeemed;
    }
    if (!m.skinBought.empty()) equipped = m.skinBought;
    want.money -= m.spent;
    upgrades += m.upgradesBought;
    skins += m.skinsBought;
    if (!m.violation.empty()) {
      failure = fmt::format("before match {}: {}", i + 1, m.violation);
      out << "simulate: " << failure << "\n";
      break;
    }
    const DuelSummary& d = m.duel;
    if (!d.escape.empty()) {
      failure = fmt::format("seed {}, match {}: a tank left the arena {}", o.seed, i + 1, d.escape);
      out << "simulate: " << failure << "\n";
      break;
    }
    if (!m.completed) {
      failure = fmt::format("match {} never reached {}", i + 1, m.failure);
      out << "simulate: " << failure << "\n";
      break;
    }
    ++played;
    if (!m.giftAfter.empty()) {
      want.gifts.push_back(m.giftAfter);
      equipped = m.giftAfter;
    }
    const MatchTally& t = m.tally;
    want.Add(t);
    out << fmt::format(
        "match {:>4}: winner {:<6} {:5.2f} s  dealt {:4}  taken {:4}  shots {:3}/{:<3} criticals {:2}/{:<2} "
        "shield absorbed {:2} | tally exp +{:<2} ranking {:+3} coins {:4} (damage {} + win {} + bonus {})  "
        "({:.1f} ms)\n",
        i + 1, d.finished ? (d.playerWon ? "player" : "enemy") : "none", d.seconds, d.damageDealt, d.damageTaken,
        d.shotsPlayer, d.shotsEnemy, d.criticalsPlayer, d.criticalsEnemy, d.shieldAbsorbed, t.exp, t.ranking,
        t.coins, t.damage, t.win, t.moneyBonus, d.wallMs);
    if (!m.giftAfter.empty()) out << fmt::format("gift before match {}: redeemed \"{}\"\n", i + 2, m.giftAfter);
    if (t.damage != d.damageDealt || t.coins != t.damage + t.win + t.moneyBonus)
      failure = fmt::format("match {}'s tally does not add up to its duel", i + 1);
    if (const std::string broken = BrokenInvariant(want.gamesPlayed); !broken.empty()) {
      failure = fmt::format("after match {}: {}", i + 1, broken);
      out << "simulate: " << failure << "\n";
      break;
    }
    if (played == 1) rssFirst = ResidentKb();
    rssLast = ResidentKb();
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
  const double loopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  const double n = std::max(1, played);
  // Game time runs on across the reloads of the loop: the whole loop's simulated seconds.
  const double gameSeconds = Engine::Get().time().time - gameStart;
  out << fmt::format(
      "bot: {}\n"
      "total: {} matches, player won {}, enemy won {}, unfinished {}; mean duel {:.2f} s; dealt {} taken {}; shots {} "
      "criticals {} shield absorbed {}; duel wall {:.1f} ms per match{}; whole loop {:.1f} ms per match; "
      "{:.1f} game-seconds simulated, {:.1f} ms wall per 60 game-seconds\n",
      o.tapEverySeconds > 0 ? fmt::format("taps every {} s", o.tapEverySeconds) : std::string("aims, then taps"),
      played, won, finished - won, o.duels - finished, seconds / n, dealt, taken, shots, crits, absorbed, wall / n,
      fullLength ? fmt::format(", {:.1f} ms per 60 s duel", wallFull / fullLength) : std::string(), loopMs / n,
      gameSeconds, gameSeconds > 0 ? loopMs / gameSeconds * 60 : 0.0);

  // The profile after the loop against what the printed tallies add up to.
  const int money = p.GetInt(ProfileKeys::PP_MONEY), ranking = p.GetInt(ProfileKeys::PP_RANKING);
  const int games = p.GetInt(ProfileKeys::PP_GAMES_PLAYED), level = p.GetInt(ProfileKeys::PP_PLAYERLEVEL);
  const int exp = p.GetInt(ProfileKeys::PP_CURRENT_EXP);
  const int videos = p.GetInt(ProfileKeys::PP_VIDEO_FREE_SKIN) - videosBefore;
  bool giftsOwned = true;
  for (const std::string& id : want.gifts) giftsOwned &= p.GetInt(id) == 1;
  const bool consistent = money == want.money && ranking == want.ranking && games == want.gamesPlayed &&
                          level == want.level && exp == want.exp &&
                          videos == static_cast<int>(want.gifts.size()) && giftsOwned &&
                          (equipped.empty() || p.GetString(ProfileKeys::PP_CURRENT_SKIN) == equipped);
  out << fmt::format(
      "profile: money {} (tallies {}), ranking {} (tallies {}), gamesPlayed {} (tallies {}), playerLevel {} with {} "
      "exp (tallies {} with {}), gift videos {} for {} gifts redeemed, equipped \"{}\": {}\n",
      money, want.money, ranking, want.ranking, games, want.gamesPlayed, level, exp, want.level, want.exp, videos,
      want.gifts.size(), p.GetString(ProfileKeys::PP_CURRENT_SKIN), consistent ? "consistent" : "INCONSISTENT");
  if (!failure.empty() && played == o.duels) out << "simulate: " << failure << "\n";
  bool memoryHeld = true;
  if (o.soak) {
    // A scene's worth of objects left behind per match shows within a few matches; the
    // bound leaves room for the allocator's pools settling after the first match.
    const long growth = rssLast - rssFirst;
    memoryHeld = rssFirst > 0 && growth <= o.rssBoundKb;
    out << fmt::format(
        "soak: {} matches, invariants held after {} of them; bought {} upgrades and {} skins; resident set {} KiB "
        "after match 1, {} KiB after match {} (growth {} KiB, bound {} KiB): {}; wall {:.1f} s\n",
        played, played, upgrades, skins, rssFirst, rssLast, played, growth, o.rssBoundKb,
        memoryHeld ? "held" : "GREW", loopMs / 1000);
  }
  Engine::Get().UnloadScene();
  return failure.empty() && consistent && memoryHeld && finished == o.duels ? 0 : 1;
}

}  // namespace vt
