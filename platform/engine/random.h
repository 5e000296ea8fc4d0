#pragma once
// The one seedable random generator all game randomness goes through.
// Integer draws from [a, b) never yield b; float draws from [a, b] may yield either bound.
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

 private:
  uint64_t s_[4];
};

Random& Rng();

}  // namespace vt
