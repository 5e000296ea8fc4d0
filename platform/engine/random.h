#pragma once
// The one seedable random generator all game randomness goes through.
// Integer draws from [a, b) never yield b; float draws from [a, b] may yield either bound.
#include <array>
#include <cstdint>

namespace vt {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  // [a, b); returns a when b <= a.
  int Range(int a, int b);
  // [a, b], both bounds reachable.
  float Range(float a, float b);
  float Value() { return Range(0.0f, 1.0f); }
  uint64_t Next();
  // The whole generator, for a replay that starts where a recorded run stood.
  std::array<uint64_t, 4> State() const { return {s_[0], s_[1], s_[2], s_[3]}; }
  void SetState(const std::array<uint64_t, 4>& s) {
    for (int i = 0; i < 4; ++i) s_[i] = s[i];
  }

 private:
  uint64_t s_[4];
};

Random& Rng();

}  // namespace vt
