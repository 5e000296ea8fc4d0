#pragma once
// A profile's life in store writes, for the crash and full-disk tests: purchases (debit and
// grant in one scope), match tallies (several writes in one scope), video rewards, a plain
// setting and the occasional checkpoint. The same seed drives the same operations on any
// PrefStore, so a memory store replays what a killed child did to the file.
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/prefs.h"

namespace vt::reliability {

constexpr int kSkins = 27;
constexpr int kPowers = 6;
constexpr int kMaxLevel = 25;

inline std::string SkinKey(int i) { return "skin" + std::to_string(i); }
inline std::string PowerKey(int i) { return "power" + std::to_string(i); }
inline int32_t SkinPrice(int i) { return 200 + 50 * i; }
inline int32_t LevelPrice(int level) { return 40 * level; }  // price of reaching `level`

enum class Op { Purchase, Upgrade, Tally, Reward, Setting, Checkpoint };

// Buys skin `i` when it is not owned and affordable: debit, grant and equip together.
inline void Purchase(PrefStore& s, int i) {
  if (s.GetInt(SkinKey(i)) != 0 || s.GetInt("money") < SkinPrice(i)) return;
  PrefScope scope(s);
  s.SetInt("money", s.GetInt("money") - SkinPrice(i));
  s.SetInt(SkinKey(i), 1);
  s.SetString("currentSkin", SkinKey(i));
}

// Raises power `p` one level when affordable and below the cap.
inline void Upgrade(PrefStore& s, int p) {
  int next = s.GetInt(PowerKey(p)) + 1;
  if (next > kMaxLevel || s.GetInt("money") < LevelPrice(next)) return;
  PrefScope scope(s);
  s.SetInt("money", s.GetInt("money") - LevelPrice(next));
  s.SetInt(PowerKey(p), next);
}

// The end of a match: coins, the count of matches and wins, ranking points.
inline void Tally(PrefStore& s, int coins, bool won, int points) {
  PrefScope scope(s);
  s.SetInt("money", s.GetInt("money") + coins);
  s.SetInt("earned", s.GetInt("earned") + coins);
  s.SetInt("gamesPlayed", s.GetInt("gamesPlayed") + 1);
  if (won) s.SetInt("victories", s.GetInt("victories") + 1);
  s.SetInt("ranking", s.GetInt("ranking") + points);
}

// A finished video: its counter and its coins.
inline void Reward(PrefStore& s) {
  PrefScope scope(s);
  s.SetInt("videoBonus", s.GetInt("videoBonus") + 1);
  s.SetInt("money", s.GetInt("money") + 150);
  s.SetInt("earned", s.GetInt("earned") + 150);
}

// One operation drawn from `rng`, applied to `s`. Returns what it was.
inline Op Step(PrefStore& s, std::mt19937& rng) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng); };
  int roll = draw(0, 100);
  if (roll < 25) {
    Purchase(s, draw(0, kSkins));
    return Op::Purchase;
  }
  if (roll < 45) {
    Upgrade(s, draw(0, kPowers));
    return Op::Upgrade;
  }
  if (roll < 80) {
    int coins = draw(10, 400);
    bool won = draw(0, 2);
    Tally(s, coins, won, draw(0, 30));
    return Op::Tally;
  }
  if (roll < 94) {
    Reward(s);
    return Op::Reward;
  }
  if (roll < 98) {
    s.SetInt("sound", draw(0, 2));
    return Op::Setting;
  }
  s.Checkpoint();
  return Op::Checkpoint;
}

// "" when coins and what they bought balance: every coin earned is either held or paid
// for an owned skin or a reached level, and no balance is negative.
inline std::string BalanceProblem(PrefStore& s) {
  int64_t spent = 0;
  for (int i = 0; i < kSkins; ++i)
    if (s.GetInt(SkinKey(i)) == 1) spent += SkinPrice(i);
  for (int p = 0; p < kPowers; ++p) {
    int level = s.GetInt(PowerKey(p));
    if (level < 0 || level > kMaxLevel) return PowerKey(p) + " is " + std::to_string(level);
    for (int l = 1; l <= level; ++l) spent += LevelPrice(l);
  }
  int64_t money = s.GetInt("money"), earned = s.GetInt("earned");
  if (money < 0) return "money is " + std::to_string(money);
  if (money != earned - spent)
    return "money " + std::to_string(money) + " != earned " + std::to_string(earned) + " - spent " +
           std::to_string(spent);
  return "";
}

// One line per key, for comparing whole stores with a readable difference.
inline std::string Dump(const std::vector<PrefEntry>& entries) {
  std::ostringstream out;
  for (const auto& e : entries)
    out << e.key << '=' << (e.isString ? "\"" + e.stringValue + "\"" : std::to_string(e.intValue)) << '\n';
  return out.str();
}

inline std::unique_ptr<PrefStore> MemoryCopy(const std::vector<PrefEntry>& entries) {
  auto m = MakeMemoryStore();
  for (const auto& e : entries) {
    if (e.isString) m->SetString(e.key, e.stringValue);
    else m->SetInt(e.key, e.intValue);
  }
  return m;
}

}  // namespace vt::reliability
