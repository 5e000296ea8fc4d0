#pragma once
// Generated player names. What a stored name or skin id may hold is the protocol's rule
// (protocol/text.h: CleanName, IsAnswerToken).
#include <random>
#include <string>

#include "protocol/text.h"

namespace vt::server {

// A plausible player name ("Lucas77", "IronWolf", "NovaAce12"), ASCII, at most 15 chars.
std::string GenerateName(std::mt19937_64& rng);

}  // namespace vt::server
