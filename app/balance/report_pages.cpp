/*
 * Turns match rows into cohorts, and cohorts into health checks, a summary table and an HTML page.
 * Analyse groups the rows by bot and strategy and then by career, and the other functions work on
 * that grouping through pointers into its rows. Health compares medians and shares with the
 * targets in the JSON it is given and counts the rows that BrokenRule rejects. ReportHtml runs
 * each chart builder on the current analysis, and again on the baseline if there is one, then puts
 * the drawing and a table of the same numbers in one figure.
 */
#include "app/balance/report_pages.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>

#include "app/balance/svg_chart.h"
#include "core/Tuning.h"
#include "menus/Skin.h"

namespace vt::balance {
namespace {

using Json = nlohmann::json;

// BrokenRule returns these by index, and Health uses the same texts as map keys and check names,
// so a new rule must keep the indexes in step.
const char* const kRules[] = {"money below 0", "a level skipped", "experience at or above its level's need",
                              "an ability outside 0-25", "a profile that disagrees with its tallies"};
// Indexed by the result of Focus: 0 to 5 follow the ability array and 6 stands for no single
// leader.
const char* const kFocus[] = {"damage", "critic", "life", "spin", "shield", "money", "even"};

// The experience at which a level is left behind; it grows by a fixed step per level. A stored
// profile must stay below it.
int Need(int level) { return MatchTuning::EXP_BASE + MatchTuning::EXP_MULTI_PER_LEVEL * level; }

// Takes a copy because it sorts. An even count averages the middle two, so {1, 2, 4, 9} gives 3,
// and an empty list gives no value instead of zero.
std::optional<double> Median(std::vector<double> v) {
  if (v.empty()) return std::nullopt;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An empty whole gives 0, which avoids a division by zero but looks the same as a true share of
// none.
double Share(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 0; }

// Passing 5 leaves out the last ability, money, which the opponent's five levels have no
// counterpart for.
int AbilitySum(const ProfileSnapshot& p, int upTo = 6) {
  return std::accumulate(p.abilities, p.abilities + upTo, 0);
}

// The first match after which `reached` holds for the career's profile, or none.
std::optional<int> MatchWhen(const std::vector<const MatchRow*>& career,
                             const std::function<bool(const ProfileSnapshot&)>& reached) {
  for (const MatchRow* r : career)
    if (reached(r->after)) return r->match;
  return std::nullopt;
}

// The median over the careers that got there, with how many did.
struct Reach {
  // Careers that never got there do not enter the median. If 3 of 10 arrive, at matches 12, 20 and
  // 31, the median is 20 and `reached` is 3.
  std::optional<double> median;
  int reached = 0, careers = 0;
};
Reach MatchesTo(const Cohort& c, const std::function<bool(const ProfileSnapshot&)>& reached) {
  Reach r;
  std::vector<double> when;
  for (const auto& career : c.careers) {
    ++r.careers;
    if (career.empty()) continue;
    // A career whose starting profile already meets the goal counts as 0 matches, which can happen
    // when the run is given a profile.
    if (reached(career.front()->before)) {
      when.push_back(0);
      continue;
    }
    if (auto m = MatchWhen(career, reached)) when.push_back(*m);
  }
  r.reached = static_cast<int>(when.size());
  r.median = Median(when);
  return r;
}

// Anything but a win extends the run, timeouts included: win, loss, timeout, loss, win gives 3.
// Stopping at the first match number past the limit relies on the rows being in match order.
int LongestLosingRun(const std::vector<const MatchRow*>& career, int matches) {
  int run = 0, longest = 0;
  for (const MatchRow* r : career) {
    if (r->match > matches) break;
    run = r->result == "win" ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

std::string Percent(double share) { return fmt::format("{:.1f} %", share * 100); }

// A match number's bucket for the career charts: about 25 points along any career.
int BucketOf(int match, int longest) { return std::max(1, (longest + 24) / 25) * ((match - 1) / std::max(1, (longest + 24) / 25)) + 1; }

// Taken over all cohorts, so the series of one chart share the same bucket width. It is at least 1
// even without rows.
int LongestCareer(const Analysis& a) {
  int n = 1;
  for (const MatchRow& r : a.rows) n = std::max(n, r.match);
  return n;
}

// Mean of `value` over the rows of each bucket of match numbers, per cohort.
std::vector<Series> ByMatch(const Analysis& a, const std::function<std::optional<double>(const MatchRow&)>& value) {
  std::vector<Series> out;
  const int longest = LongestCareer(a);
  for (const Cohort& c : a.cohorts) {
    std::map<int, std::pair<double, int>> sums;
    // Rows for which `value` returns nothing are left out of both the sum and the count.
    for (const MatchRow* r : c.rows)
      if (auto v = value(*r)) {
        // With a longest career of 100 the bucket width is 124 / 25 = 4, so matches 1-4 fall at x
        // = 1, 5-8 at x = 5 and 97-100 at x = 97.
        auto& s = sums[BucketOf(r->match, longest)];
        s.first += *v, ++s.second;
      }
    Series s{c.name, {}, false};
    for (auto& [x, sum] : sums) s.points.emplace_back(x, sum.first / sum.second);
    out.push_back(std::move(s));
  }
  return out;
}

using Builder = std::function<Chart(const Analysis&)>;

Chart WinByMatch(const Analysis& a) {
  Chart c{"Win rate by match number", "match number in the career", "win rate (%)", Chart::Kind::Lines, {}, {}, true};
  // Averaging 100 for a win and 0 for anything else gives the win rate directly in percent.
  c.series = ByMatch(a, [](const MatchRow& r) { return r.result == "win" ? 100.0 : 0.0; });
  return c;
}

Chart WinByLevel(const Analysis& a) {
  Chart c{"Win rate by player level", "player level before the match", "win rate (%)", Chart::Kind::Lines, {}, {}, true};
  for (const Cohort& co : a.cohorts) {
    std::map<int, std::pair<int, int>> byLevel;
    for (const MatchRow* r : co.rows) {
      // Grouped by the level before the match, the one the duel was fought at, since the match
      // itself may raise it.
      auto& b = byLevel[r->before.level];
      b.first += r->result == "win", ++b.second;
    }
    Series s{co.name, {}, false};
    // Levels with fewer than 5 matches are left out, as one or two results would swing the line
    // between 0 and 100.
    for (auto& [level, b] : byLevel)
      if (b.second >= 5) s.points.emplace_back(level, 100.0 * b.first / b.second);
    c.series.push_back(std::move(s));
  }
  return c;
}

Chart LevelOverCareer(const Analysis& a) {
  Chart c{"Player level over a career", "match number in the career", "mean player level", Chart::Kind::Lines, {}, {}, true};
  c.series = ByMatch(a, [](const MatchRow& r) { return static_cast<double>(r.after.level); });
  return c;
}

Chart CoinsOverCareer(const Analysis& a) {
  Chart c{"Unspent coins over a career", "match number in the career", "mean coins held", Chart::Kind::Lines, {}, {}, true};
  c.series = ByMatch(a, [](const MatchRow& r) { return static_cast<double>(r.after.coins); });
  return c;
}

Chart UpgradesOverCareer(const Analysis& a) {
  Chart c{"Upgrades over a career", "match number in the career", "mean ability levels (all six)", Chart::Kind::Lines, {}, {}, true};
  c.series = ByMatch(a, [](const MatchRow& r) { return static_cast<double>(AbilitySum(r.after)); });
  return c;
}

Chart TimeToSkins(const Analysis& a) {
  Chart c{"Time to each skin", "skins owned beyond the first", "median match reached", Chart::Kind::Lines, {}, {}, true};
  for (const Cohort& co : a.cohorts) {
    Series s{co.name, {}, false};
    // `k` counts skins beyond the first, so the test is for 1 + k owned. A catalogue of 8 gives k
    // from 1 to 7, and the floor of 2 keeps k = 1 in place for a smaller one.
    for (int k = 1; k < std::max(2, a.skinsInCatalogue); ++k) {
      std::vector<double> when;
      for (const auto& career : co.careers)
        if (!career.empty())
          if (auto m = MatchWhen(career, [&](const ProfileSnapshot& p) { return p.skins >= 1 + k; })) when.push_back(*m);
      // The median covers only the careers that reached this count; if none did, the line has no
      // point there.
      if (auto med = Median(when)) s.points.emplace_back(k, *med);
    }
    c.series.push_back(std::move(s));
  }
  return c;
}

Chart DuelLength(const Analysis& a) {
  Chart c{"Duel length", "duel length (s)", "share of duels (%)", Chart::Kind::Bars, {}, {}, true};
  constexpr int kBins = 12;
  constexpr double kWidthS = 5;
  // The labels run "0-5", "5-10" and so on, and the last is the open "55+".
  for (int i = 0; i < kBins; ++i)
    c.categories.push_back(i + 1 < kBins ? fmt::format("{:.0f}-{:.0f}", i * kWidthS, (i + 1) * kWidthS)
                                         : fmt::format("{:.0f}+", i * kWidthS));
  for (const Cohort& co : a.cohorts) {
    std::vector<int> bins(kBins);
    // A duration on a boundary goes to the upper bin: 5.0 s lands in bin 1. Long duels are
    // clamped, so 63 s, which would be bin 12, is counted in bin 11.
    for (const MatchRow* r : co.rows) ++bins[std::min(kBins - 1, static_cast<int>(r->seconds / kWidthS))];
    Series s{co.name, {}, false};
    for (int i = 0; i < kBins; ++i) s.points.emplace_back(i, 100 * Share(bins[i], static_cast<int>(co.rows.size())));
    c.series.push_back(std::move(s));
  }
  return c;
}

// The ability the player has raised most before the match; "even" when none leads.
int Focus(const ProfileSnapshot& p) {
  const int* top = std::max_element(p.abilities, p.abilities + 6);
  // No upgrades at all, or a tie for the highest level, counts as even: {3, 0, 3, 0, 0, 0} gives
  // 6, while {3, 5, 0, 0, 0, 0} gives 1.
  if (*top == 0 || std::count(p.abilities, p.abilities + 6, *top) > 1) return 6;
  return static_cast<int>(top - p.abilities);
}

Chart WinsByFocus(const Analysis& a) {
  Chart c{"Wins by upgrade focus", "the ability raised most", "win rate (%)", Chart::Kind::Bars, {}, {}, true};
  for (const char* f : kFocus) c.categories.emplace_back(f);
  for (const Cohort& co : a.cohorts) {
    int wins[7] = {}, all[7] = {};
    for (const MatchRow* r : co.rows) {
      const int f = Focus(r->before);
      wins[f] += r->result == "win", ++all[f];
    }
    Series s{co.name, {}, false};
    // A focus that no match had gets no bar, which keeps it apart from one that lost every match.
    for (int i = 0; i < 7; ++i)
      if (all[i] > 0) s.points.emplace_back(i, 100 * Share(wins[i], all[i]));
    c.series.push_back(std::move(s));
  }
  return c;
}

Chart OpponentLevels(const Analysis& a) {
  Chart c{"Opponent levels against the player's", "the player's combat levels (sum of five)",
          "mean opponent levels drawn", Chart::Kind::Lines, {}, {}, true};
  int most = 0;
  for (const Cohort& co : a.cohorts) {
    std::map<int, std::pair<double, int>> by;
    for (const MatchRow* r : co.rows) {
      // Five abilities on each side, so both axes measure the same set of levels. Each distinct
      // sum is its own point, without buckets.
      const int mine = AbilitySum(r->before, 5);
      most = std::max(most, mine);
      auto& b = by[mine];
      b.first += std::accumulate(r->enemy, r->enemy + 5, 0), ++b.second;
    }
    Series s{co.name, {}, false};
    for (auto& [x, b] : by) s.points.emplace_back(x, b.first / b.second);
    c.series.push_back(std::move(s));
  }
  return c;
}

Chart EarlyStreaks(const Analysis& a) {
  Chart c{"Early-game losing streaks", "longest run of defeats in matches 1-10", "share of careers (%)",
          Chart::Kind::Bars, {}, {}, true};
  for (int i = 0; i <= 10; ++i) c.categories.push_back(std::to_string(i));
  for (const Cohort& co : a.cohorts) {
    std::vector<int> bins(11);
    // Only matches 1-10 are examined, so a run fits the 11 bins from 0 to 10. Dividing by all
    // careers makes a cohort's bars add up to 100.
    for (const auto& career : co.careers) ++bins[std::min(10, LongestLosingRun(career, 10))];
    Series s{co.name, {}, false};
    for (int i = 0; i <= 10; ++i) s.points.emplace_back(i, 100 * Share(bins[i], static_cast<int>(co.careers.size())));
    c.series.push_back(std::move(s));
  }
  return c;
}

Chart VideoPayouts(const Analysis& a) {
  Chart c{"Video payouts", "the arrow's multiplier", "share of multiplier videos (%)", Chart::Kind::Bars, {"x2", "x3", "x5"}, {}, true};
  for (const Cohort& co : a.cohorts) {
    int counts[3] = {}, all = 0;
    for (const MatchRow* r : co.rows) {
      // Any multiplier other than 2, 3 or 5 is left out of the counts and of the total, so the
      // shares are of multiplier videos and not of matches.
      const int i = r->multiplier == 2 ? 0 : r->multiplier == 3 ? 1 : r->multiplier == 5 ? 2 : -1;
      if (i >= 0) ++counts[i], ++all;
    }
    // A cohort without such videos gets no series, where zero bars would suggest a measured
    // result.
    if (all == 0) continue;
    Series s{co.name, {}, false};
    for (int i = 0; i < 3; ++i) s.points.emplace_back(i, 100 * Share(counts[i], all));
    c.series.push_back(std::move(s));
  }
  return c;
}

std::string Cell(double v) { return std::abs(v - std::round(v)) < 1e-9 ? fmt::format("{:.0f}", v) : fmt::format("{:.2f}", v); }

// The chart's numbers: one row per x, one column per series.
std::string TableOf(const Chart& c) {
  // The union of x values over all series, sorted, so a row appears even when only one series,
  // such as a baseline, has a point there.
  std::set<double> xs;
  for (const Series& s : c.series)
    for (auto [x, y] : s.points) xs.insert(x);
  std::string t = "<div class=\"scroll\"><table><thead><tr><th>" + Escape(c.xLabel) + "</th>";
  for (const Series& s : c.series) t += "<th>" + Escape(s.name) + "</th>";
  t += "</tr></thead><tbody>\n";
  for (double x : xs) {
    // In bar charts x is an index into the categories and the label is shown; otherwise, or
    // outside that range, the number itself is printed.
    const bool bar = c.kind == Chart::Kind::Bars && x >= 0 && x < static_cast<double>(c.categories.size());
    t += "<tr><th>" + (bar ? Escape(c.categories[static_cast<size_t>(x)]) : Cell(x)) + "</th>";
    for (const Series& s : c.series) {
      // Comparing doubles for equality works here because every x in the set was copied unchanged
      // from these points.
      auto it = std::find_if(s.points.begin(), s.points.end(), [&](auto& p) { return p.first == x; });
      t += "<td>" + (it == s.points.end() ? std::string("-") : Cell(it->second)) + "</td>";
    }
    t += "</tr>\n";
  }
  return t + "</tbody></table></div>\n";
}

// Anything but an array of two numbers, a missing target included, becomes a range so wide that
// the check always passes for ordinary values.
std::pair<double, double> Band(const Json& j) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) return {j[0].get<double>(), j[1].get<double>()};
  return {-1e300, 1e300};
}

// Both ends of the band are inclusive. Without a value the check is marked "n/a" and the
// comparison is skipped, though the target is still filled in. `show` formats the value and both
// limits, so they appear in the same unit.
HealthCheck InBand(std::string name, std::optional<double> v, const Json& band, const std::function<std::string(double)>& show) {
  HealthCheck h;
  h.name = std::move(name);
  const auto [lo, hi] = Band(band);
  h.target = fmt::format("{} to {}", show(lo), show(hi));
  if (!v) {
    h.value = "not reached";
    h.status = "n/a";
    return h;
  }
  h.value = show(*v);
  h.pass = *v >= lo && *v <= hi;
  h.status = h.pass ? "pass" : "warn";
  return h;
}

std::string Matches(double v) { return fmt::format("{:.0f} matches", v); }

}  // namespace

// Returns the first rule the row breaks, or an empty string, so a match is counted under one rule
// at most. The simple limits come first, and the comparison with the tallies runs only on rows
// that passed them.
std::string BrokenRule(const MatchRow& r) {
  if (r.after.coins < 0) return kRules[0];
  // A match may raise the level by one at most, and the recomputation below allows for a single
  // step too.
  if (r.after.level > r.before.level + 1) return kRules[1];
  if (r.after.exp >= Need(r.after.level)) return kRules[2];
  for (int a : r.after.abilities)
    if (a < 0 || a > MatchTuning::HABILITY_LEVEL_MAX) return kRules[3];
  // Replays the experience gain. If the level needed 100, a start at 90 with a tally of 25 would
  // end one level higher with 15 left over.
  int level = r.before.level, exp = r.before.exp + r.tallyExp;
  if (exp >= Need(level)) exp -= Need(level), ++level;
  // Coins must equal the starting balance less the spending plus the match and video income.
  // Ranking stops at zero, so 3 with a tally of -5 has to end at 0.
  if (r.after.coins != r.before.coins - r.spent + r.tallyCoins + r.videoCoins ||
      r.after.ranking != std::max(0, r.before.ranking + r.tallyRanking) || r.after.level != level || r.after.exp != exp)
    return kRules[4];
  return {};
}

// The cohorts point into the result's own `rows`. Moving the Analysis keeps those pointers good,
// but adding rows would invalidate them and a copy would still point into the original.
Analysis Analyse(std::vector<MatchRow> rows) {
  Analysis a;
  a.rows = std::move(rows);
  // The catalogue size comes from the skins as loaded now, so a baseline is measured against the
  // same count.
  a.skinsInCatalogue = static_cast<int>(LoadSkins().size());
  std::map<std::string, size_t> index;
  int career = -1;
  for (const MatchRow& r : a.rows) {
    const std::string name = r.bot + " / " + r.strategy;
    // The index stored is the place the cohort is about to take, so cohorts keep the order in
    // which they first appear in the rows.
    auto [it, made] = index.try_emplace(name, a.cohorts.size());
    // Every tapping bot shares the target key "tap", while the cohort name keeps the interval, so
    // "tap:0.5" and "tap:1" remain separate cohorts.
    if (made) a.cohorts.push_back({name, r.bot.rfind("tap:", 0) == 0 ? "tap" : r.bot, {}, {}});
    Cohort& c = a.cohorts[it->second];
    // A change of career number opens a new career, so the rows of one career must be adjacent, as
    // they are when written in career order.
    if (r.career != career || c.careers.empty()) c.careers.emplace_back();
    career = r.career;
    c.careers.back().push_back(&r);
    c.rows.push_back(&r);
  }
  return a;
}

// Produces one group of checks per cohort, then two on duels and one per rule over all rows.
// Targets missing from the JSON object fall back to defaults or an open band, so the check is
// still listed.
std::vector<HealthCheck> Health(const Analysis& a, const Json& t) {
  std::vector<HealthCheck> out;
  auto pct = [](double v) { return Percent(v); };
  for (const Cohort& c : a.cohorts) {
    int wins = 0, firsts = 0;
    // Careers whose first row is not match 1 are skipped, and if none is left the rate is "n/a"
    // instead of zero.
    for (const auto& career : c.careers)
      if (!career.empty() && career.front()->match == 1) wins += career.front()->result == "win", ++firsts;
    out.push_back(InBand(fmt::format("first-match win rate, {}", c.name),
                         firsts ? std::optional<double>(Share(wins, firsts)) : std::nullopt,
                         t.value("firstMatchWinRate", Json::object()).value(c.bot, Json()), pct));
    const Json streak = t.value("earlyLosingStreak", Json::object());
    const int length = streak.value("length", 5);
    int streaky = 0;
    for (const auto& career : c.careers) streaky += LongestLosingRun(career, 10) >= length;
    // Only the upper limit matters, as a share cannot be negative. Without a configured maximum it
    // is 1.0, which every share meets.
    out.push_back(InBand(fmt::format("careers losing {} or more in a row in matches 1-10, {}", length, c.name),
                         Share(streaky, static_cast<int>(c.careers.size())), Json::array({0, streak.value("maxShare", 1.0)}), pct));
    const Json band = t.value("winRateByLevel", Json::object());
    const auto [lo, hi] = Band(band.value("band", Json()));
    std::map<int, std::pair<int, int>> byLevel;
    for (const MatchRow* r : c.rows) {
      auto& b = byLevel[r->before.level];
      b.first += r->result == "win", ++b.second;
    }
    std::string outside;
    int levels = 0;
    for (auto& [level, b] : byLevel) {
      // Levels with too few matches are neither judged nor counted in `levels`, so a small sample
      // cannot raise a warning.
      if (b.second < band.value("minMatches", 30)) continue;
      ++levels;
      const double rate = Share(b.first, b.second);
      if (rate < lo || rate > hi) outside += fmt::format("{}level {} {}", outside.empty() ? "" : ", ", level, Percent(rate));
    }
    // With no level judged, `outside` is empty too, so the status is "n/a" while `pass` stays true
    // and no warning is counted. Otherwise the value lists the offending levels, or reads like
    // "none of 12".
    HealthCheck h{fmt::format("player levels outside the win-rate band, {}", c.name),
                  levels ? (outside.empty() ? fmt::format("none of {}", levels) : outside) : "not reached",
                  fmt::format("{} to {} at every level of {}+ matches", Percent(lo), Percent(hi), band.value("minMatches", 30)),
                  levels ? (outside.empty() ? "pass" : "warn") : "n/a", outside.empty()};
    out.push_back(h);
    const Json toLevel = t.value("matchesToLevel", Json::object());
    std::map<int, Json> byNumber;  // the object's keys are text: "10" would come before "5"
    for (const auto& [at, range] : toLevel.items()) byNumber[std::atoi(at.c_str())] = range;
    for (const auto& [level, range] : byNumber) {
      out.push_back(InBand(fmt::format("median matches to level {}, {}", level, c.name),
                           MatchesTo(c, [&](const ProfileSnapshot& p) { return p.level >= level; }).median, range, Matches));
    }
    out.push_back(InBand(fmt::format("median matches to all upgrades, {}", c.name),
                         MatchesTo(c, [](const ProfileSnapshot& p) {
                           return std::all_of(p.abilities, p.abilities + 6, [](int l) { return l >= MatchTuning::HABILITY_LEVEL_MAX; });
                         }).median,
                         t.value("matchesToAllUpgrades", Json()), Matches));
    // The threshold is two because the first skin is not counted as an achievement, the same
    // convention as in TimeToSkins.
    out.push_back(InBand(fmt::format("median matches to the first skin, {}", c.name),
                         MatchesTo(c, [](const ProfileSnapshot& p) { return p.skins >= 2; }).median,
                         t.value("matchesToFirstSkin", Json()), Matches));
    const int all = a.skinsInCatalogue;
    out.push_back(InBand(fmt::format("median matches to the last skin, {}", c.name),
                         MatchesTo(c, [all](const ProfileSnapshot& p) { return all > 0 && p.skins >= all; }).median,
                         t.value("matchesToLastSkin", Json()), Matches));
    std::vector<double> unspent;
    for (const auto& career : c.careers)
      if (!career.empty()) unspent.push_back(static_cast<double>(career.back()->after.coins));
    out.push_back(InBand(fmt::format("median unspent coins at the career's end, {}", c.name), Median(unspent),
                         Json::array({0, t.value("unspentCoins", Json::object()).value("max", 1e300)}),
                         [](double v) { return fmt::format("{:.0f} coins", v); }));
  }
  // Duel length and timeouts are judged over the whole run, so a cohort's deviation can be hidden
  // by the others.
  std::vector<double> seconds;
  int timeouts = 0;
  for (const MatchRow& r : a.rows) seconds.push_back(r.seconds), timeouts += r.result == "timeout";
  const Json duel = t.value("duelSeconds", Json::object());
  out.push_back(InBand("median duel length", Median(seconds), duel.value("median", Json()),
                       [](double v) { return fmt::format("{:.1f} s", v); }));
  out.push_back(InBand("duels ended by the clock", Share(timeouts, static_cast<int>(a.rows.size())),
                       Json::array({0, duel.value("maxTimeoutShare", 1.0)}), pct));
  std::map<std::string, int> broken;
  for (const MatchRow& r : a.rows)
    if (std::string rule = BrokenRule(r); !rule.empty()) ++broken[rule];
  for (const char* rule : kRules) {
    // Every rule gets a line, including those with no matches. Looking with count first avoids
    // adding an empty entry to the map.
    const int n = broken.count(rule) ? broken[rule] : 0;
    out.push_back({fmt::format("matches with {}", rule), std::to_string(n), "0", n == 0 ? "pass" : "warn", n == 0});
  }
  return out;
}

std::string SummaryCsv(const Analysis& a) {
  std::string s =
      "cohort,bot,strategy,careers,matches,win_rate,first_match_win_rate,timeouts,median_duel_seconds,shots,hit_rate,"
      "critical_rate,mean_coins_per_match,videos,final_level_median,final_coins_median\n";
  for (const Cohort& c : a.cohorts) {
    int wins = 0, firstWins = 0, firsts = 0, timeouts = 0, shots = 0, hits = 0, crits = 0, videos = 0;
    double coins = 0;
    std::vector<double> seconds, levels, held;
    for (const MatchRow* r : c.rows) {
      wins += r->result == "win", timeouts += r->result == "timeout";
      if (r->match == 1) firstWins += r->result == "win", ++firsts;
      shots += r->shots, hits += r->hits, crits += r->criticals, videos += r->videos;
      // This is income only, so what was spent on upgrades is not subtracted.
      coins += r->tallyCoins + static_cast<double>(r->videoCoins);
      seconds.push_back(r->seconds);
    }
    for (const auto& career : c.careers)
      if (!career.empty()) levels.push_back(career.back()->after.level), held.push_back(static_cast<double>(career.back()->after.coins));
    const int n = static_cast<int>(c.rows.size());
    // Analyse creates a cohort only when it has a row to put in it, so front() exists. All rows of
    // a cohort share the bot and strategy.
    const MatchRow& any = *c.rows.front();
    // Rates are written as fractions from 0 to 1, unlike the percentages on the page, and timeouts
    // as a plain count. A median without values is written as 0.
    s += fmt::format("{},{},{},{},{},{:.4f},{:.4f},{},{:.3f},{},{:.4f},{:.4f},{:.1f},{},{:.1f},{:.1f}\n", c.name, any.bot,
                     any.strategy, c.careers.size(), n, Share(wins, n), Share(firstWins, firsts), timeouts,
                     Median(seconds).value_or(0), shots, Share(hits, shots), Share(crits, shots), n ? coins / n : 0, videos,
                     Median(levels).value_or(0), Median(held).value_or(0));
  }
  return s;
}

// Builds the page as one string with its styles inline. A null `baseline` leaves out the
// comparison, both in the introduction and in the charts.
std::string ReportHtml(const Analysis& a, const Analysis* baseline, const std::vector<HealthCheck>& health,
                       const std::string& commandLine) {
  std::string h = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vortank balance report</title>
<style>
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;margin:0;color:#1a1a1a;background:#fafafa}
main{max-width:1240px;margin:0 auto;padding:12px}
h1{font-size:20px;margin:8px 0}h2{font-size:17px;margin:18px 0 8px}
.run{font-family:monospace;font-size:12px;word-break:break-all;color:#444}
.scroll{overflow-x:auto}
table{border-collapse:collapse;font-size:12px;background:#fff}
th,td{padding:3px 6px;border-bottom:1px solid #e4e4e4;text-align:right;white-space:nowrap}
table.health td,table.health th{text-align:left;white-space:normal}
.pass{color:#00603d}.warn{color:#a33c00;font-weight:bold}.na{color:#666}
.charts{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,520px),1fr));gap:14px}
figure{margin:0;background:#fff;border:1px solid #ddd;border-radius:6px;padding:8px;min-width:0}
svg.chart{width:100%;height:auto;display:block}
details summary{cursor:pointer;color:#0b4f8a;margin:4px 0}
</style></head><body><main>
<h1>Vortank balance report</h1>
)";
  h += fmt::format("<p class=\"run\">{}</p>\n<p>{} matches in {} careers{}.</p>\n", Escape(commandLine), a.rows.size(),
                   std::accumulate(a.cohorts.begin(), a.cohorts.end(), size_t{0},
                                   [](size_t n, const Cohort& c) { return n + c.careers.size(); }),
                   baseline ? fmt::format("; the baseline ({} matches) is drawn grey and dashed", baseline->rows.size())
                            : std::string());
  int warned = 0;
  for (const HealthCheck& c : health) warned += !c.pass;
  h += fmt::format("<section id=\"health\"><h2>Health: {} of {} checks pass</h2>\n<div class=\"scroll\"><table class=\"health\">"
                   "<thead><tr><th>check</th><th>value</th><th>target</th><th>status</th></tr></thead><tbody>\n",
                   health.size() - warned, health.size());
  // The status is also the CSS class that colours the cell, with "n/a" written as "na" to match
  // the stylesheet.
  for (const HealthCheck& c : health)
    h += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td class=\"{}\">{}</td></tr>\n", Escape(c.name), Escape(c.value),
                     Escape(c.target), c.status == "n/a" ? "na" : c.status, c.status);
  h += "</tbody></table></div></section>\n<section><h2>Charts</h2><div class=\"charts\">\n";
  const Builder charts[] = {WinByMatch, WinByLevel,  LevelOverCareer, CoinsOverCareer, UpgradesOverCareer, TimeToSkins,
                            DuelLength, WinsByFocus, OpponentLevels,  EarlyStreaks,    VideoPayouts};
  for (const Builder& build : charts) {
    Chart c = build(a);
    if (baseline) {
      // The builder runs separately on the baseline, so bucket widths follow the baseline's own
      // longest career. Bar categories are fixed inside the builders, which keeps the indexes of
      // both runs comparable.
      Chart old = build(*baseline);
      for (Series& s : old.series) {
        s.baseline = true;
        s.name = "baseline " + s.name;
      }
      // Baseline series go in front of the current ones, so they also form the first columns of
      // the table.
      c.series.insert(c.series.begin(), old.series.begin(), old.series.end());
    }
    h += "<figure>\n" + RenderSvg(c) + "<details><summary>Table</summary>\n" + TableOf(c) + "</details></figure>\n";
  }
  return h + "</div></section></main></body></html>\n";
}

}  // namespace vt::balance
