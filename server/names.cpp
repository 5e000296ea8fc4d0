/*
 * Turns player-supplied names into ones that can sit inside a separated answer, tests whether a
 * token already can, and makes up names from word lists. CleanName repairs its input while
 * IsAnswerToken only accepts or rejects, but both use the same separator test and both refuse
 * control characters. The random functions hold no state of their own: the caller's generator is
 * advanced by each draw, so it must not be shared between threads without a lock.
 */
#include "server/names.h"

#include <utf8.h>

#include <array>
#include <iterator>

#include "menus/answers.h"

namespace vt::server {
namespace {

bool IsSeparator(char32_t cp) { return cp == '|' || cp == '-' || cp == '_' || cp == '/'; }

constexpr std::array kFirst = {"Lucas", "Maria", "Hugo",  "Lena",  "Mateo", "Sofia", "Leo",   "Emma",  "Noah",
                               "Alba",  "Yuki",  "Omar",  "Ines",  "Tariq", "Nina",  "Pablo", "Zoe",   "Ivan",
                               "Aiko",  "Marco", "Elena", "Kai",   "Lucia", "Finn",  "Sara",  "Diego", "Mia",
                               "Rafa",  "Iris",  "Teo",   "Vera",  "Axel",  "Luna",  "Bruno", "Eva",   "Nico"};
constexpr std::array kAdjective = {"Iron", "Red",  "Swift", "Dark",  "Lucky", "Mad",  "Silent", "Wild",
                                   "Neon", "Nova", "Turbo", "Steel", "Happy", "Grim", "Frost",  "Solar"};
constexpr std::array kNoun = {"Wolf",  "Tank", "Hawk",  "Viper", "Ace",   "Storm", "Bear", "Fox",
                              "Titan", "Bolt", "Spark", "Rider", "Comet", "Shark", "Ghost", "Blaze"};

template <class A>
const char* Pick(const A& list, std::mt19937_64& rng) {
  // The distribution includes both ends, hence the minus one; an empty list would wrap it to a
  // huge index.
  return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)];
}

}  // namespace

std::optional<std::string> CleanName(std::string_view raw) {
  std::string clean = CleanAnswer(raw);
  std::string kept;
  for (auto it = clean.begin(); it != clean.end();) {
    auto start = it;
    // Unchecked decoding relies on CleanAnswer having returned valid UTF-8; on a truncated
    // sequence it would read past the end.
    char32_t cp = utf8::unchecked::next(it);
    // Control characters would reach the game's labels; they go too.
    if (!IsSeparator(cp) && cp >= 0x20 && cp != 0x7F) kept.append(start, it);
  }
  std::string cut = CutUtf16(kept, kNameUnits);
  if (cut.empty()) return std::nullopt;
  return cut;
}

bool IsAnswerToken(std::string_view s) {
  // Validity is tested before the loop because the unchecked decoder there has no end to stop at.
  if (s.empty() || s.size() > 64 || !utf8::is_valid(s.begin(), s.end())) return false;
  for (auto it = s.begin(); it != s.end();) {
    char32_t cp = utf8::unchecked::next(it);
    if (IsSeparator(cp) || IsAnswerSpace(cp) || cp < 0x20 || cp == 0x7F) return false;
  }
  return true;
}

std::string GenerateName(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> style(0, 9), number(1, 999);
  int s = style(rng);
  std::string name;
  // Draws 0 to 4 give half the names, 5 to 7 three in ten, 8 and 9 the rest.
  if (s < 5) {
    name = std::string(Pick(kFirst, rng)) + std::to_string(number(rng));
  } else if (s < 8) {
    name = std::string(Pick(kAdjective, rng)) + Pick(kNoun, rng);
  } else {
    name = std::string(Pick(kAdjective, rng)) + Pick(kFirst, rng) + std::to_string(number(rng) % 100);
  }
  return name.substr(0, kNameUnits);
}

}  // namespace vt::server
