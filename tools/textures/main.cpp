// vt_textures: writes the arenas' material textures (assets/textures/arena_*.png) and the
// sprites (assets/sprites/cloud.png and star.png). Everything is procedural and seeded, so a run
// gives the same files byte for byte. Material textures repeat, so their noise is periodic
// over the image.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgba {
  float r, g, b, a = 1;
};

Rgba Mix(Rgba x, Rgba y, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba Shade(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Rgba Hex(uint32_t rgb) { return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1}; }

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Rand(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

// Value noise on a lattice of `cells` per side that wraps, so the image tiles.
float Noise(float u, float v, int cells, uint32_t seed) {
  const float x = u * cells, y = v * cells;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) { return Rand(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return std::lerp(std::lerp(a, b, s(fx)), std::lerp(c, d, s(fx)), s(fy));
}
float Fbm(float u, float v, int cells, uint32_t seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(u, v, cells << o, seed + o);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

constexpr float kPi = 3.14159265f;

struct Image {
  int w, h;
  std::vector<uint8_t> px;
  Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4) {}
  void Fill(const std::function<Rgba(float u, float v, int x, int y)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgba c = f((x + 0.5f) / w, (y + 0.5f) / h, x, y);
        uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        const float ch[4] = {c.r, c.g, c.b, c.a};
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::lround(std::clamp(ch[i], 0.0f, 1.0f) * 255));
      }
  }
};

// Mown grass: two greens in broad stripes, blades as fine noise, a few clover dots.
Rgba Meadow(float u, float v, int x, int y) {
  const Rgba light = Hex(0x8BC34A), dark = Hex(0x689F38);
  const float stripe = 0.5f + 0.5f * std::sin(u * 2 * kPi * 2);
  Rgba c = Mix(dark, light, 0.35f + 0.4f * stripe);
  c = Shade(c, 0.85f + 0.3f * Fbm(u, v, 8, 11));
  const float blades = Rand(x, y, 3);
  if (blades > 0.93f) c = Shade(c, 1.15f);
  if (blades < 0.05f) c = Shade(c, 0.8f);
  if (Noise(u, v, 16, 7) > 0.86f && Rand(x / 3, y / 3, 9) > 0.6f) c = Mix(c, Hex(0xF1F8E9), 0.5f);
  return c;
}

// Wind-blown sand: curved ripples with grain.
Rgba Desert(float u, float v, int x, int y) {
  const Rgba sand = Hex(0xE6C17A), shadow = Hex(0xC9974E);
  const float warp = Fbm(u, v, 4, 21) * 1.5f;
  const float ripple = 0.5f + 0.5f * std::sin((v * 10 + warp) * 2 * kPi);
  Rgba c = Mix(sand, shadow, std::pow(ripple, 3.0f) * 0.7f);
  c = Shade(c, 0.9f + 0.2f * Fbm(u, v, 8, 23));
  return Shade(c, 0.95f + 0.1f * Rand(x, y, 25));
}

// Packed snow: near white with blue hollows and sparkles.
Rgba Snow(float u, float v, int x, int y) {
  const float n = Fbm(u, v, 4, 31);
  Rgba c = Mix(Hex(0xFFFFFF), Hex(0xB3D4EC), std::pow(n, 2.0f) * 0.9f);
  c = Shade(c, 0.97f + 0.06f * Rand(x, y, 33));
  if (Rand(x, y, 35) > 0.995f) c = Hex(0xFFFFFF);
  return c;
}

// Wooden planks across, with seams and grain.
Rgba Wood(float u, float v, int x, int) {
  const int boards = 4;
  const float bv = v * boards;
  const int board = static_cast<int>(bv);
  const float inBoard = bv - board;
  Rgba c = Mix(Hex(0x8D6E63), Hex(0xA1887F), Rand(board, 0, 41));
  const float grain = 0.5f + 0.5f * std::sin((inBoard * 14 + Fbm(u, v, 4, 43 + board) * 6) * kPi);
  c = Shade(c, 0.85f + 0.2f * grain);
  if (inBoard < 0.06f || inBoard > 0.94f) c = Shade(c, 0.55f);
  // Nail heads near both ends.
  const float nx = std::fmod(u * 2, 1.0f);
  if (std::abs(inBoard - 0.5f) < 0.08f && (std::abs(nx - 0.08f) < 0.015f)) c = Hex(0x4E342E);
  (void)x;
  return c;
}

// Layered canyon rock: warm bands, cracks.
Rgba Sandstone(float u, float v, int, int) {
  const float layer = v * 6 + Fbm(u, v, 4, 51) * 0.8f;
  const Rgba bands[] = {Hex(0xD87D4A), Hex(0xC0623A), Hex(0xE8A268), Hex(0xB5553A)};
  Rgba c = bands[static_cast<int>(std::floor(layer)) & 3];
  c = Shade(c, 0.85f + 0.25f * Fbm(u, v, 8, 53));
  if (std::abs(Noise(u, v, 6, 55) - 0.5f) < 0.015f) c = Shade(c, 0.6f);
  return c;
}

// Ice blocks: a brick pattern of pale blue with bright edges and inner cracks.
Rgba Ice(float u, float v, int, int) {
  const float rows = 3, cols = 2;
  const float by = v * rows;
  const int row = static_cast<int>(by);
  const float bx = u * cols + (row % 2) * 0.5f;
  const float fy = by - row, fx = bx - std::floor(bx);
  Rgba c = Mix(Hex(0xB3E5FC), Hex(0x81D4FA), Fbm(u, v, 4, 61));
  const float edge = std::min(std::min(fx, 1 - fx) * cols, std::min(fy, 1 - fy) * rows / 1.5f);
  if (edge < 0.05f) c = Hex(0xE1F5FE);
  else if (edge < 0.09f) c = Shade(c, 0.8f);
  if (std::abs(Noise(u, v, 5, 63) - 0.5f) < 0.01f) c = Mix(c, Hex(0xFFFFFF), 0.7f);
  return c;
}

// Water: deep blue, wave crests that wrap along u, a few foam flecks.
Rgba Water(float u, float v, int, int) {
  const float w = std::sin((u * 3 + v * 2 + Fbm(u, v, 4, 71) * 1.2f) * 2 * kPi);
  Rgba c = Mix(Hex(0x1565C0), Hex(0x42A5F5), 0.4f + 0.35f * w);
  if (w > 0.92f) c = Mix(c, Hex(0xE3F2FD), 0.7f);
  return Shade(c, 0.9f + 0.15f * Fbm(u, v, 8, 73));
}

// Dark slush with floating ice floes.
Rgba IceWater(float u, float v, int, int) {
  Rgba c = Mix(Hex(0x0D3B4F), Hex(0x1F6F8B), Fbm(u, v, 4, 81));
  const float floe = Fbm(u, v, 6, 83, 3);
  if (floe > 0.64f) c = Mix(Hex(0xE1F5FE), Hex(0xB3E5FC), (floe - 0.64f) * 4);
  else if (floe > 0.61f) c = Hex(0x9CCFE0);
  return c;
}

// A conveyor belt: dark rubber with yellow chevrons pointing along +u.
Rgba Conveyor(float u, float v, int x, int y) {
  Rgba c = Shade(Hex(0x37474F), 0.85f + 0.15f * Rand(x / 2, y / 2, 91));
  const float chevron = std::fmod(u * 4 + std::abs(v - 0.5f) * 1.2f, 1.0f);
  if (chevron < 0.22f && v > 0.15f && v < 0.85f) c = Hex(0xFFC107);
  if (v < 0.07f || v > 0.93f) c = Hex(0x263238);
  return c;
}

// A crate face: planks in a frame with a diagonal brace.
Rgba Crate(float u, float v, int, int) {
  Rgba c = Mix(Hex(0xC28E5C), Hex(0xA9743F), Fbm(u * 0.3f, v, 4, 101));
  const float frame = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
  const float diagonal = std::abs(u - v);
  const float plank = std::fmod(v * 4, 1.0f);
  if (plank < 0.04f) c = Shade(c, 0.7f);
  if (diagonal < 0.07f) c = Shade(Hex(0xB07D4A), 1.05f);
  if (frame < 0.11f) c = Shade(Hex(0x8D5A2B), 0.95f + 0.1f * Fbm(u, v, 8, 103));
  if (frame < 0.015f) c = Hex(0x4E342E);
  return c;
}

// A puffy cloud: overlapping soft discs, white on top, faintly grey underneath, soft edges.
Rgba Cloud(float u, float v, int, int) {
  struct Puff { float x, y, r; };
  const Puff puffs[] = {{0.30f, 0.58f, 0.20f}, {0.50f, 0.45f, 0.27f}, {0.70f, 0.56f, 0.21f},
                        {0.18f, 0.66f, 0.12f}, {0.84f, 0.66f, 0.12f}, {0.42f, 0.66f, 0.18f}, {0.60f, 0.68f, 0.17f}};
  float a = 0;
  for (const Puff& p : puffs) {
    const float dx = (u - p.x) * 2, dy = v - p.y;  // the image is twice as wide as tall
    const float d = std::sqrt(dx * dx + dy * dy) / (p.r * 1.6f);
    a = std::max(a, std::clamp((1 - d) * 3, 0.0f, 1.0f));
  }
  a *= std::clamp((0.80f - v) * 10, 0.0f, 1.0f);  // flat bottom
  const float shade = 0.86f + 0.14f * std::clamp((0.75f - v) * 2.5f, 0.0f, 1.0f);
  return {shade, shade, std::min(1.0f, shade + 0.03f), a};
}

// A five-pointed star, white (the UI tints it), edges smoothed by 4 x 4 samples a pixel.
bool InStar(float x, float y) {
  // Point-in-polygon over the ten corners, outer radius 0.48, inner 0.2, a point up.
  float px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? 0.2f : 0.48f;
    const float a = -kPi / 2 + i * kPi / 5;
    px[i] = 0.5f + r * std::cos(a);
    py[i] = 0.52f + r * std::sin(a);
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
  return in;
}
Rgba Star(float, float, int x, int y) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) hits += InStar((x + (sx + 0.5f) / 4) / 128, (y + (sy + 0.5f) / 4) / 128);
  return {1, 1, 1, hits / 16.0f};
}

bool Write(const std::filesystem::path& path, int size_w, int size_h, Rgba (*fn)(float, float, int, int)) {
  Image img(size_w, size_h);
  img.Fill(fn);
  std::filesystem::create_directories(path.parent_path());
  if (!stbi_write_png(path.string().c_str(), img.w, img.h, 4, img.px.data(), img.w * 4)) {
    std::cerr << "vt_textures: cannot write " << path << "\n";
    return false;
  }
  std::cout << "wrote " << path.string() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the arena textures and the cloud sprite"};
  std::string assets = "assets";
  app.add_option("--assets", assets, "the assets folder to write into");
  CLI11_PARSE(app, argc, argv);

  const std::filesystem::path tex = std::filesystem::path(assets) / "textures";
  const std::filesystem::path spr = std::filesystem::path(assets) / "sprites";
  struct Job { std::filesystem::path path; int w, h; Rgba (*fn)(float, float, int, int); };
  const Job jobs[] = {
      {tex / "arena_meadow.png", 256, 256, Meadow},     {tex / "arena_desert.png", 256, 256, Desert},
      {tex / "arena_snow.png", 256, 256, Snow},         {tex / "arena_wood.png", 256, 128, Wood},
      {tex / "arena_sandstone.png", 256, 128, Sandstone}, {tex / "arena_ice.png", 256, 128, Ice},
      {tex / "arena_water.png", 256, 128, Water},       {tex / "arena_icewater.png", 256, 128, IceWater},
      {tex / "arena_conveyor.png", 256, 64, Conveyor},  {tex / "arena_crate.png", 128, 128, Crate},
      {spr / "cloud.png", 256, 128, Cloud},             {spr / "star.png", 128, 128, Star},
  };
  bool ok = true;
  for (const Job& j : jobs) ok &= Write(j.path, j.w, j.h, j.fn);
  return ok ? 0 : 1;
}
