/*
 * Turns images on disk and shapes computed in code into GL textures, caching them by name for as
 * long as the store lives. Init fills in the built-in sprites first, because a sprite lookup that
 * fails borrows the plain white one. Later lookups load a PNG on first use, premultiply its
 * colours by alpha, upload it with a full mip chain and remember the outcome, failures included.
 * Sprites clamp at their edges while materials repeat. The shadow map builder stands apart from
 * the cache and hands its objects to the caller. Everything that touches GL needs a current
 * context, including the destructor.
 */
#include "platform/render/textures.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/start_marks.h"

namespace vt::render {

namespace {

// The next mip level, a 2x2 box as drivers make it (the pixels are premultiplied, so
// averaging them is right); an odd last row or column is folded into its neighbour's box.
std::vector<uint8_t> HalfSize(const uint8_t* src, int w, int h, int& outW, int& outH) {
  // Rounding down but never below 1 matches the level sizes GL expects: 5x1 becomes 2x1, then 1x1.
  outW = std::max(1, w / 2);
  outH = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
  for (int y = 0; y < outH; ++y) {
    // The clamps matter when a side is only 1 long: both samples then read the same row or column
    // instead of running past the buffer.
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < outW; ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return src[(static_cast<size_t>(py) * w + px) * 4 + c]; };
        // Adding 2 before dividing by 4 rounds to nearest: 255, 255, 0, 0 gives 512 / 4 = 128.
        out[(static_cast<size_t>(y) * outW + x) * 4 + c] =
            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  }
  return out;
}

// Returns a new texture that the caller owns and leaves it bound to GL_TEXTURE_2D. The rgba data
// must be tightly packed, four bytes a pixel; GL copies it, so the buffer can go afterwards.
GLuint Upload(int w, int h, const uint8_t* rgba, bool repeat, bool mipmaps) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  // Levels made here rather than by glGenerateMipmap: a software renderer runs that as a
  // draw per level (4 to 19 ms a texture here, over 100 ms for the first), which stalled
  // the first frame and the first frame of every new arena.
  std::vector<uint8_t> level;
  // Runs down to 1x1, since a mipmapping filter needs every level present or the texture is
  // incomplete. A 128x128 image gets levels 1 to 7.
  for (int lw = w, lh = h, n = 1; mipmaps && (lw > 1 || lh > 1); ++n) {
    int nw = 0, nh = 0;
    // Each level is made from the one before. HalfSize finishes its new vector before the
    // assignment releases the old one it reads from.
    level = HalfSize(level.empty() ? rgba : level.data(), lw, lh, nw, nh);
    lw = nw, lh = nh;
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  return id;
}

// Signed distance from p to a rounded box: negative inside, 0 on the outline, positive outside.
// With half (61, 56) and r 40, the centre gives q = (-21, -16), so 0 - 16 - 40 = -56, the distance
// to the nearest side.
float RoundedBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float r) {
  const glm::vec2 q = glm::abs(p - centre) - (half - glm::vec2(r));
  return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Smoothstep: 0 up to e0, 1 from e1 on, with an eased ramp between. e0 and e1 must differ.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A button face: a rounded body, a lighter rim along the top, a darker one along the
// bottom and a soft shadow under it. Nine-sliced, so the corners keep their radius.
std::vector<uint8_t> MakeRounded(int n) {
  // R holds the shade, G the highlight and A the coverage, with R and G not premultiplied.
  // Averaging for mipmaps assumes premultiplied pixels, so Init uploads this one without them.
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
  const float s = static_cast<float>(n) / 128.0f;
  // Measures are for a 128 pixel tile and scale with n. There the body spans y 2 to 114 and its
  // shadow, 7 lower, fades out by 127, within the tile.
  const glm::vec2 centre(64 * s, 58 * s), half(61 * s, 56 * s);
  const float radius = 40 * s, band = 9 * s;
  auto body = [&](float x, float y) { return RoundedBox({x, y}, centre, half, radius); };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float d = body(fx, fy);
      // A one pixel ramp centred on the outline smooths the edge: d = 0 gives half coverage.
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      const float shadowD = RoundedBox({fx, fy}, centre + glm::vec2(0, 7 * s), half, radius);
      const float shadow = 0.32f * (1 - Smooth(-4 * s, 6 * s, shadowD));
      // The difference spans two pixels, so it runs from about -2 at the top to 2 at the bottom
      // and is near 0 on the straight sides. Halving it below gives a weight of at most about 1.
      const float gy = body(fx, fy + 1) - body(fx, fy - 1);  // < 0 on the top edge
      // 1 at the outline, falling to 0 once a pixel lies a full band inside, which confines the
      // rim effects to the border.
      const float edge = 1 - Smooth(0, band, -d);
      const float vertical = 1 - 0.08f * std::clamp(fy / static_cast<float>(n), 0.0f, 1.0f);
      float shade = 0.8f * vertical * (1 - 0.28f * edge * std::max(gy * 0.5f, 0.0f));
      float hi = 0.38f * edge * std::max(-gy * 0.5f, 0.0f);
      const float a = cover + shadow * (1 - cover);
      // Blend body over shadow in the shade channel (the shadow is black).
      shade = a > 0 ? shade * cover / a : 0;
      // Dividing by a undoes the weighting by alpha; the test avoids 0 / 0 where neither body nor
      // shadow reaches. With cover 0.5 and shadow 0.32, a is 0.66 and about 76% of the value
      // remains.
      hi = a > 0 ? hi * cover / a : 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = static_cast<uint8_t>(std::lround(std::clamp(shade, 0.0f, 1.0f) * 255));
      p[1] = static_cast<uint8_t>(std::lround(std::clamp(hi, 0.0f, 1.0f) * 255));
      p[2] = 0;
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return px;
}

// White discs, premultiplied: a crisp one for the UI, a soft one for particles.
std::vector<uint8_t> MakeDisc(int n, bool soft) {
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
  const float r = static_cast<float>(n) * 0.5f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float d = glm::length(glm::vec2(x + 0.5f - r, y + 0.5f - r));
      // The crisp disc is opaque up to r - 2 and clear from r - 1, leaving an empty margin for
      // filtering. The soft one falls off from the centre: halfway out, 0.5^1.5 is about 0.35,
      // stored as 90.
      float a = soft ? std::pow(std::clamp(1 - d / r, 0.0f, 1.0f), 1.5f) : std::clamp(r - 1 - d, 0.0f, 1.0f);
      const auto v = static_cast<uint8_t>(std::lround(a * 255));
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = p[1] = p[2] = p[3] = v;
    }
  return px;
}

}  // namespace

TextureStore::~TextureStore() {
  // A missing sprite shares the id of ui/white, so one id may be passed several times; GL ignores
  // names already deleted.
  for (auto& [name, t] : sprites_) glDeleteTextures(1, &t.id);
  for (auto& [name, id] : materials_)
    if (id) glDeleteTextures(1, &id);
}

// Run once, before the first Sprite call. These names are found in the cache, so no file is looked
// up for them.
void TextureStore::Init() {
  const start_marks::Timed timed("textures");
  const uint8_t white[16 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  sprites_["ui/white"] = {Upload(4, 4, white, false, false), {4, 4}, false, 0};
  const auto rounded = MakeRounded(128);
  sprites_["ui/rounded"] = {Upload(128, 128, rounded.data(), false, false), {128, 128}, true, 0.375f};
  const auto circle = MakeDisc(128, false);
  sprites_["ui/circle"] = {Upload(128, 128, circle.data(), false, true), {128, 128}, false, 0};
  const auto soft = MakeDisc(64, true);
  sprites_["fx/soft"] = {Upload(64, 64, soft.data(), false, true), {64, 64}, false, 0};
}

SpriteTex TextureStore::Load(const std::string& path, bool repeat) {
  const start_marks::Timed timed("textures");
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    Logf("render: cannot load {}: {}", path, IMG_GetError());
    return {};
  }
  // RGBA32 means bytes in R, G, B, A order on either endianness, which is what Upload passes to
  // GL.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    Logf("render: cannot convert {}: {}", path, SDL_GetError());
    return {};
  }
  std::vector<uint8_t> px(static_cast<size_t>(s->w) * s->h * 4);
  for (int y = 0; y < s->h; ++y) {
    // Step by pitch, not width * 4, because SDL may pad its rows.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * s->w + x) * 4];
      const uint8_t* q = row + x * 4;
      // Premultiplying keeps the colour of transparent pixels from bleeding in when filtering or
      // averaging. The division truncates: 200 at alpha 128 becomes 100.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(q[c] * q[3] / 255);
      p[3] = q[3];
    }
  }
  SpriteTex t{Upload(s->w, s->h, px.data(), repeat, true), {s->w, s->h}, false, 0};
  SDL_FreeSurface(s);
  return t;
}

const SpriteTex& TextureStore::Sprite(const std::string& name) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  const std::string path = (std::filesystem::path(assets_) / "sprites" / (name + ".png")).string();
  SpriteTex t = Load(path, false);
  if (!t.id) {
    Logf("render: no sprite \"{}\"; drawing it plain", name);
    t = sprites_["ui/white"];
  }
  // The fallback is stored under the missing name too, so the file is tried and the failure logged
  // only once.
  return sprites_[name] = t;
}

GLuint TextureStore::Material(const std::string& name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  const std::string path = (std::filesystem::path(assets_) / "textures" / (name + ".png")).string();
  SpriteTex t = Load(path, true);
  if (!t.id) Logf("render: no texture \"{}\"; drawing it untextured", name);
  // A failed load is stored as 0, and the lookup above tests for the key, not the id, so it isn't
  // retried. Callers must expect 0.
  return materials_[name] = t.id;
}

// The caller owns both objects, even when this returns false. The texture stays bound, and
// framebuffer 0 is bound on return.
bool MakeShadowMap(int size, GLuint& texture, GLuint& framebuffer) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling through a shadow sampler returns the result of the comparison, not the depth: it
  // passes where the reference depth is at most the stored one, meaning nothing nearer was drawn
  // there.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so drawing and reading colour are turned off. This is state of
  // the bound framebuffer and must be set before the completeness check.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

}  // namespace vt::render
