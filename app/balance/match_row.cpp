/*
 * Defines the text form of a match row and both directions of its conversion. MatchesCsvHeader,
 * MatchesCsvLine and ReadMatchesCsv each spell out the same 49 columns in the same order, so a
 * change to one has to be made in all three. The header doubles as a format check, since a file
 * whose first line differs is refused.
 */
#include "app/balance/match_row.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace vt::balance {
namespace {

// The order is that of ProfileSnapshot::abilities, whose values ProfileFields writes without
// names.
const char* const kAbilities[6] = {"damage", "critic", "life", "spin", "shield", "money"};
const char* const kEnemy[5] = {"damage", "critic", "life", "spin", "shield"};

std::string ProfileHeader(const char* when) {
  std::string h = fmt::format("level_{0},exp_{0},coins_{0},ranking_{0}", when);
  for (const char* a : kAbilities) h += fmt::format(",{}_{}", a, when);
  return h + fmt::format(",skins_{}", when);
}

std::string ProfileFields(const ProfileSnapshot& p) {
  std::string s = fmt::format("{},{},{},{}", p.level, p.exp, p.coins, p.ranking);
  for (int a : p.abilities) s += fmt::format(",{}", a);
  return s + fmt::format(",{}", p.skins);
}

}  // namespace

std::string MatchesCsvHeader() {
  std::string h = "career,match,bot,strategy," + ProfileHeader("before") + "," + ProfileHeader("after");
  for (const char* e : kEnemy) h += fmt::format(",enemy_{}", e);
  return h +
         ",result,duel_seconds,shots,hits,criticals,enemy_shots,enemy_hits,tally_exp,tally_ranking,tally_damage,"
         "tally_win,tally_bonus,tally_coins,videos,multiplier,video_coins,spent,gift";
}

// Text goes out unquoted, so the bot, strategy, result and gift must not contain a comma or a line
// break. The duration is rounded to three decimals, and the other numbers are whole.
std::string MatchesCsvLine(const MatchRow& r) {
  std::string s = fmt::format("{},{},{},{},{},{}", r.career, r.match, r.bot, r.strategy, ProfileFields(r.before),
                              ProfileFields(r.after));
  for (int e : r.enemy) s += fmt::format(",{}", e);
  return s + fmt::format(",{},{:.3f},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}", r.result, r.seconds, r.shots,
                         r.hits, r.criticals, r.enemyShots, r.enemyHits, r.tallyExp, r.tallyRanking, r.tallyDamage,
                         r.tallyWin, r.tallyBonus, r.tallyCoins, r.videos, r.multiplier, r.videoCoins, r.spent,
                         r.gift);
}

// Rows are appended to `rows`, and those read before a bad line remain there when the function
// returns false.
bool ReadMatchesCsv(const std::string& path, std::vector<MatchRow>& rows, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != MatchesCsvHeader()) {
    error = path + ": not a matches.csv of this version (its header differs)";
    return false;
  }
  for (int n = 2; std::getline(in, line); ++n) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
    // getline yields no cell after a final comma. The gift is the last column and is often empty,
    // so without this such a row would have 48 cells and be refused.
    if (!line.empty() && line.back() == ',') f.emplace_back();
    // Four leading columns, two profiles of 11 (four values, six abilities, skins), five opponent
    // levels and 18 results make 49.
    constexpr size_t kFields = 4 + 2 * 11 + 5 + 18;
    if (f.size() != kFields) {
      error = fmt::format("{}:{}: {} fields, not {}", path, n, f.size(), kFields);
      return false;
    }
    try {
      size_t i = 0;
      // Each call consumes one cell, so the statements below must stay in column order.
      auto num = [&] { return std::stoll(f[i++]); };
      MatchRow r;
      r.career = static_cast<int>(num());
      r.match = static_cast<int>(num());
      r.bot = f[i++];
      r.strategy = f[i++];
      // The profile before the match comes first, as in the header.
      for (ProfileSnapshot* p : {&r.before, &r.after}) {
        p->level = static_cast<int>(num());
        p->exp = static_cast<int>(num());
        p->coins = num();
        p->ranking = static_cast<int>(num());
        for (int& a : p->abilities) a = static_cast<int>(num());
        p->skins = static_cast<int>(num());
      }
      for (int& e : r.enemy) e = static_cast<int>(num());
      r.result = f[i++];
      r.seconds = std::stod(f[i++]);
      for (int* v : {&r.shots, &r.hits, &r.criticals, &r.enemyShots, &r.enemyHits, &r.tallyExp, &r.tallyRanking,
                     &r.tallyDamage, &r.tallyWin, &r.tallyBonus, &r.tallyCoins, &r.videos, &r.multiplier})
        *v = static_cast<int>(num());
      r.videoCoins = num();
      r.spent = num();
      r.gift = f[i++];
      rows.push_back(std::move(r));
    } catch (const std::exception&) {
      error = fmt::format("{}:{}: a field does not read as a number", path, n);
      return false;
    }
  }
  return true;
}

}  // namespace vt::balance
