#pragma once
// Player names and skin ids as the service stores and sends them. Both travel inside
// answers whose separators are '|', '-', '_' and '/' and from which the game strips all
// whitespace, so neither may hold those characters; names are at most 15 UTF-16 units,
// exactly what the game shows.
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vt::server {

// Invalid UTF-8 replaced, whitespace and separators dropped, cut to 15 UTF-16 units;
// nullopt when nothing is left.
std::optional<std::string> CleanName(std::string_view raw);

// A token that can go into an answer unchanged: non-empty valid UTF-8 of at most 64
// bytes without whitespace or separators.
bool IsAnswerToken(std::string_view s);

// A plausible player name ("Lucas77", "IronWolf", "NovaAce12"), ASCII, at most 15 chars.
std::string GenerateName(std::mt19937_64& rng);

}  // namespace vt::server
