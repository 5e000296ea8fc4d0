#pragma once
// One row of matches.csv: a match of a career as the report reads it back, whether it was
// played in this run or comes from a baseline folder.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vt::balance {

// The profile around a match: the player level and experience, coins, ranking, the six
// ability levels (damage, critic, life, spin, shield, money) and the skins owned.
struct ProfileSnapshot {
  int level = 1, exp = 0;
  int64_t coins = 0;
  int ranking = 0;
  int abilities[6] = {};
  int skins = 0;
};

struct MatchRow {
  int career = 0, match = 0;  // both from 1
  std::string bot, strategy;
  ProfileSnapshot before, after;
  int enemy[5] = {};  // the opponent's drawn damage, critic, life, spin, shield
  std::string result;  // "win", "loss", "timeout"
  double seconds = 0;
  int shots = 0, hits = 0, criticals = 0, enemyShots = 0, enemyHits = 0;
  int tallyExp = 0, tallyRanking = 0, tallyDamage = 0, tallyWin = 0, tallyBonus = 0, tallyCoins = 0;
  int videos = 0, multiplier = 0;
  int64_t videoCoins = 0, spent = 0;
  std::string gift;  // the skin redeemed as this match ended, if any
};

std::string MatchesCsvHeader();
std::string MatchesCsvLine(const MatchRow& r);
// Reads matches.csv; false with `error` set when a line does not parse.
bool ReadMatchesCsv(const std::string& path, std::vector<MatchRow>& rows, std::string& error);

}  // namespace vt::balance
