/*
 * Reduces a running match to values that a recording and its replay can compare. FrameHash is the
 * cheap form, taken every frame from the scene's name, the random generator and the poses of the
 * watched components. MatchParts hashes full dumps under separate names, so a mismatch can be
 * traced to a kind of component, and FinalState gives readable results for the end of the match.
 * FirstDifference then names the place where two such results part. Two values compare only when
 * both are taken at the same point of a frame.
 */
#include "app/replay/match_state.h"

#include <fmt/format.h>

#include <cstring>
#include <unordered_map>

#include "app/scenario/scenario_runner.h"
#include "core/GameManager.h"
#include "duel/LifeBar.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "menus/PanelEnd.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"

namespace vt::replay {
namespace {

// The match's own state: tanks, their movement, bars and shields, the bullets, the match
// controller and the two panels that count the clock and the tally. Decoration (clouds,
// floating numbers) follows from these.
const char* const kWatched[] = {"GameManager", "Tank",  "TankEnemy",  "TankMovement", "LifeBar",
                                "Shield",      "Bala",  "PanelMatch", "PanelEnd"};

// A type's name is one string per type, so its address is its identity; the names are
// compared once per type, not once per component and frame.
int WatchedIndex(const char* type) {
  static std::unordered_map<const char*, int> known;
  // The -1 put in first stays for a type that is not watched, so that answer is remembered too.
  auto [it, fresh] = known.try_emplace(type, -1);
  if (fresh)
    for (size_t i = 0; i < std::size(kWatched); ++i)
      if (std::strcmp(kWatched[i], type) == 0) it->second = static_cast<int>(i);
  return it->second;
}

}  // namespace

// The running value h goes in and comes out, so hashing two pieces in turn equals hashing them
// joined, and an empty piece changes nothing. The product wraps at 64 bits, which is well defined
// for unsigned numbers.
uint64_t Hash(const void* data, size_t size, uint64_t h) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t Hash(const std::string& text, uint64_t seed) { return Hash(text.data(), text.size(), seed); }

std::string Hex(uint64_t value, int digits) {
  // Keeps the low digits: 0x12345 with 4 digits gives "2345", and 10 gives "000a". A full 16
  // digits skips the mask, since shifting by 64 bits is undefined.
  if (digits < 16) value &= (uint64_t{1} << (4 * digits)) - 1;
  return fmt::format("{:0{}x}", value, digits);
}

StateParts MatchParts(bool withPrefs) {
  StateParts parts;
  Engine& e = Engine::Get();

  Scene* scene = e.scene();
  parts.emplace_back("scene", Hash(scene ? scene->name() : ""));
  std::string rng;
  for (uint64_t w : Rng().State()) rng += Hex(w);
  parts.emplace_back("rng", Hash(rng));
  // One text for each watched type, joined in scene order, so both a changed component and a
  // changed order show. A type with no component still gets its part, from an empty text.
  std::vector<std::string> dumps(std::size(kWatched));
  if (scene) {
    for (auto& h : scene->components()) {
      Component* c = h.get();
      if (!c) continue;
      const std::string type = c->TypeName();
      for (size_t i = 0; i < std::size(kWatched); ++i)
        if (type == kWatched[i]) dumps[i] += scenario::DumpComponent(*c).dump();
    }
  }
  for (size_t i = 0; i < std::size(kWatched); ++i)
    parts.emplace_back(std::string("components.") + kWatched[i], Hash(dumps[i]));
  if (withPrefs) parts.emplace_back("prefs", Hash(scenario::DumpPrefs().dump()));
  return parts;
}

// Covers position, rotation and the active flag, not fields such as life; those show in
// MatchParts. Raw float bytes are hashed, so the smallest difference in a value changes the
// result.
uint64_t FrameHash() {
  Engine& e = Engine::Get();
  Scene* scene = e.scene();
  uint64_t h = Hash(scene ? scene->name() : "");
  auto bytes = [&h](const void* p, size_t n) { h = Hash(p, n, h); };
  const auto rng = Rng().State();
  bytes(rng.data(), sizeof rng);
  if (!scene) return h;
  // The watched components, found again only when the scene's list has changed.
  // A new scene may sit where the old one was, with the same version count: scene loads
  // are counted too.
  struct Watched {
    uint64_t loads = 0, version = 0;
    std::vector<std::pair<Handle<Component>, char>> list;
  };
  static uint64_t loads = 0;
  // Registers the load counter once, on the first call; later calls skip it.
  static const bool counting = [] {
    Engine::Get().onSceneLoaded.push_back([](const std::string&) { ++loads; });
    return true;
  }();
  (void)counting;
  // The first call must build the list, so loads starts at a value the counter does not hold then.
  static Watched watched{.loads = ~uint64_t{0}, .version = 0, .list = {}};
  if (watched.loads != loads || watched.version != scene->version()) {
    watched = {loads, scene->version(), {}};
    for (auto& handle : scene->components())
      if (Component* c = handle.get())
        if (const int w = WatchedIndex(c->TypeName()); w >= 0) watched.list.emplace_back(handle, static_cast<char>(w));
  }
  for (auto& [handle, w] : watched.list) {
    const Component* c = handle.get();
    // A component destroyed since the list was built leaves an empty handle and adds nothing.
    if (!c) continue;
    const GameObject& o = c->gameObject();
    const glm::vec3 p = o.localPosition();
    const glm::quat q = o.localRotation();
    const float pose[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    // The type's index keeps apart two components that share one object and so one pose.
    const char flags[2] = {w, o.activeInHierarchy()};
    bytes(flags, sizeof flags);
    bytes(pose, sizeof pose);
  }
  return h;
}

Json FinalState() {
  Json s = Json::object();
  GameManager* gm = GameManager::instance.get();
  // Null marks a missing tank or bar, which differs from a life of 0.
  auto life = [](Tank* t) -> Json {
    if (!t || !t->lifeBar) return nullptr;
    return t->lifeBar->GetCurrentLife();
  };
  s["life"] = Json::array({life(gm ? gm->tankYou.get() : nullptr), life(gm ? gm->tankEnemy.get() : nullptr)});
  // The controller keeps the tank that died; a replay says who won.
  if (gm && gm->IsSomeoneDead()) s["winner"] = gm->GetWinnerGame() == TypeTank::Enemy ? "player" : "opponent";
  else s["winner"] = nullptr;
  // Stays an empty object when there is no end panel, as when a match is cut short.
  Json tally = Json::object();
  if (PanelEnd* end = PanelEnd::instance.get()) {
    auto text = [](const Handle<Text>& t) { return t ? t->text : std::string(); };
    tally = {{"exp", text(end->expText)},   {"ranking", text(end->copasText)}, {"damage", text(end->damage)},
             {"win", text(end->win)},       {"bonus", text(end->moneyBonus)},  {"coins", text(end->total)}};
  }
  s["tally"] = tally;
  s["prefs"] = scenario::DumpPrefs();
  return s;
}

// Returns the dotted path of the first mismatch, or "" when both are equal: life [3,0] against
// [3,1] gives "life.1".
std::string FirstDifference(const Json& recorded, const Json& replayed, const std::string& at) {
  auto join = [&](const std::string& key) { return at.empty() ? key : at + "." + key; };
  // Types are compared before values, so 1 and 1.0 count as different.
  if (recorded.type() != replayed.type()) return at.empty() ? "(root)" : at;
  if (recorded.is_object()) {
    for (auto& [key, value] : recorded.items()) {
      if (!replayed.contains(key)) return join(key);
      if (std::string d = FirstDifference(value, replayed[key], join(key)); !d.empty()) return d;
    }
    // The loop above finds keys missing from the replay; this one finds keys that only the replay
    // has.
    for (auto& [key, value] : replayed.items())
      if (!recorded.contains(key)) return join(key);
    return "";
  }
  if (recorded.is_array()) {
    // Shared elements go first, so a changed element is named before a changed length: [1,2]
    // against [1,2,3] ends in "length".
    const size_t n = std::min(recorded.size(), replayed.size());
    for (size_t i = 0; i < n; ++i)
      if (std::string d = FirstDifference(recorded[i], replayed[i], join(std::to_string(i))); !d.empty()) return d;
    return recorded.size() == replayed.size() ? "" : join("length");
  }
  return recorded == replayed ? "" : (at.empty() ? "(root)" : at);
}

}  // namespace vt::replay
