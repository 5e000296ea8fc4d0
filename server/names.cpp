/*
 * Builds a player name from fixed word lists and the caller's random generator, in one of three
 * shapes picked by weight. The generator is the only state, and each draw advances it. Two calls
 * may return the same name.
 */
#include "server/names.h"

#include <array>


namespace vt::server {
namespace {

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
  // Both bounds are inclusive, hence size() - 1; an empty list would wrap that to a huge index.
  return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)];
}

}  // namespace

std::string GenerateName(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> style(0, 9), number(1, 999);
  int s = style(rng);
  std::string name;
  // Of ten equally likely values, 0-4 take this shape, 5-7 the next and 8-9 the last.
  if (s < 5) {
    name = std::string(Pick(kFirst, rng)) + std::to_string(number(rng));
  } else if (s < 8) {
    name = std::string(Pick(kAdjective, rng)) + Pick(kNoun, rng);
  } else {
    // At most two digits remain, without padding: 107 gives "7", 200 gives "0".
    name = std::string(Pick(kAdjective, rng)) + Pick(kFirst, rng) + std::to_string(number(rng) % 100);
  }
  return name.substr(0, kNameUnits);
}

}  // namespace vt::server
