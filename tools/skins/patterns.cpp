/*
 * Computes grey pattern textures in memory; writing them out is left to the caller. Each pattern
 * is a function from a point (u, v) in the unit square to a brightness, which Make samples at the
 * pixel centres and stores as three equal bytes. The marks repeat a whole number of times across
 * the square, and the irregular ones draw on Hash with wrapped cell numbers, so opposite edges
 * join.
 */
#include "tools/skins/patterns.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vt::skintool {
namespace {

constexpr int kSize = 128;

// A small fixed hash, so the textures are the same on every machine.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps 24 bits, which a float holds exactly; the result lies in 0 to 1 inclusive.
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Value noise that tiles every `period` cells.
float Noise(float x, float y, int period, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  // The second modulo brings negative cells into range: with a period of 4, cell -1 reads as 3 and
  // cell 4 as 0.
  auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * s(fx);
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * s(fx);
  return a + (b - a) * s(fy);
}

Pattern Make(const std::string& name, const std::function<float(float u, float v)>& shade) {
  Pattern p{name, kSize, {}};
  p.rgb.resize(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float g = std::clamp(shade((x + 0.5f) / kSize, (y + 0.5f) / kSize), 0.0f, 1.0f);
      const auto b = static_cast<unsigned char>(std::lround(g * 255));
      for (int c = 0; c < 3; ++c) p.rgb[(y * kSize + x) * 3 + c] = b;
    }
  return p;
}

}  // namespace

std::vector<Pattern> MakePatterns() {
  std::vector<Pattern> out;
  out.push_back(Make("skin_stripes", [](float u, float v) {
    return std::fmod((u + v) * 3.0f, 1.0f) < 0.42f ? 0.28f : 1.0f;
  }));
  out.push_back(Make("skin_checker", [](float u, float v) {
    return ((static_cast<int>(u * 4) + static_cast<int>(v * 4)) % 2) ? 0.38f : 1.0f;
  }));
  out.push_back(Make("skin_dots", [](float u, float v) {
    const float cu = std::fmod(u * 4, 1.0f) - 0.5f, cv = std::fmod(v * 4, 1.0f) - 0.5f;
    return cu * cu + cv * cv < 0.075f ? 0.2f : 1.0f;
  }));
  out.push_back(Make("skin_camo", [](float u, float v) {
    const float n = 0.65f * Noise(u * 4, v * 4, 4, 1) + 0.35f * Noise(u * 8, v * 8, 8, 2);
    return n < 0.42f ? 0.5f : n < 0.58f ? 0.74f : 1.0f;
  }));
  out.push_back(Make("skin_cracks", [](float u, float v) {
    // Distance to the nearest cell border of a tiling Voronoi pattern.
    constexpr int kCells = 4;
    float d1 = 9, d2 = 9;
    // The ring of cells outside the square takes its hash from the wrapped index but its position
    // from the unwrapped one: cell -1 repeats cell 3's point one tile over, so cracks run on
    // across the edge.
    for (int j = -1; j <= kCells; ++j)
      for (int i = -1; i <= kCells; ++i) {
        const int wi = (i + kCells) % kCells, wj = (j + kCells) % kCells;
        const float px = (i + Hash(wi, wj, 5)) / kCells, py = (j + Hash(wi, wj, 6)) / kCells;
        const float d = std::hypot(u - px, v - py);
        if (d < d1) d2 = d1, d1 = d;
        else if (d < d2) d2 = d;
      }
    // On a border the two nearest points are equally far, so a small gap marks a crack.
    return d2 - d1 < 0.025f ? 0.25f : 1.0f;
  }));
  return out;
}

}  // namespace vt::skintool
