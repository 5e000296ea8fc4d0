#pragma once
// What a replay compares: the running match cut into parts named by their path in the
// state dump (`vortank --scenario`'s `dump`), each reduced to a hash, and the final state
// of a match in full.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/reflect.h"

namespace vt::replay {

// FNV-1a, 64 bits: stable across builds and machines, unlike std::hash.
constexpr uint64_t kHashSeed = 1469598103934665603ull;
uint64_t Hash(const void* data, size_t size, uint64_t seed);
uint64_t Hash(const std::string& text, uint64_t seed = kHashSeed);
std::string Hex(uint64_t value, int digits = 16);

using StateParts = std::vector<std::pair<std::string, uint64_t>>;

// "scene", "rng" and "components.T" for the types that carry the duel and its outcome;
// "prefs" too when asked (a store read, so not on every frame). Other objects (a bot's
// instruments, decoration) stay out, so a replay without them still matches.
StateParts MatchParts(bool withPrefs);
// Every frame's hash, cheap enough for each one: the scene, the generator, and where each
// component of those types stands (its object's pose and active flag). The parts, with
// every field, are checked once a second and at each press or key.
uint64_t FrameHash();

// Both tanks' life, who won (null while nobody has), the end panel's tally and the stored
// profile keys.
Json FinalState();

// The first path (dot-separated, as the dump's paths) where the two differ; "" when equal.
std::string FirstDifference(const Json& recorded, const Json& replayed, const std::string& at = "");

}  // namespace vt::replay
