/*
 * Finds the two bold fonts through fontconfig, renders strings with SDL2_ttf into two-channel GL
 * textures (fill and outline coverage) and caches textures, open faces and fitted sizes. Init must
 * succeed first. Fit chooses a size, outline and possibly shortened text for a box, measuring
 * without rendering; Get takes such values and returns the texture. Trim passes in the current
 * frame, which Fit stamps on its entries, and evicts old ones. Get, Trim and the destructor make
 * or delete textures, so they need the GL context current.
 */
#include "platform/render/text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/engine/log.h"

namespace vt::render {

namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file fontconfig's best match for the pattern names; empty when it has none.
std::string MatchFile(FcConfig* config, const std::string& family, const std::string& style) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  // FcFontMatch expects both substitutions to have been made: they apply the configuration's rules
  // and fill in defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  // path points into match, so it is copied into file before match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

std::vector<std::string> SplitLines(const std::string& text) {
  // Starting with one line means "" gives one empty line, and "a\n" gives "a" and an empty one.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}

}  // namespace

std::vector<std::string> FindFontFiles(const std::vector<FontQuery>& fonts) {
  // One configuration for every lookup, let go afterwards: the game needs none later.
  FcConfig* config = FcInitLoadConfigAndFonts();
  std::vector<std::string> files;
  for (const FontQuery& q : fonts) {
    // The best match is always something; only a file of the asked family will do.
    std::string file = config ? MatchFile(config, q.family, q.style) : std::string();
    // Family names have blanks where file names have none: "DejaVu Sans" becomes "dejavusans",
    // which is found in the lowercased path of DejaVuSans-Bold.ttf. Another family's file fails
    // this test and the fixed paths are tried.
    std::string compact = Lower(q.family);
    std::erase(compact, ' ');
    if (file.empty() || Lower(file).find(compact) == std::string::npos || !std::filesystem::exists(file)) {
      file.clear();
      for (const char* f : {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
        if (Lower(f).find(compact) != std::string::npos && std::filesystem::exists(f)) file = f;
    }
    files.push_back(std::move(file));
  }
  if (config) FcConfigDestroy(config);
  return files;
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
  for (auto& [key, f] : faces_) TTF_CloseFont(f);
  // Faces must be closed before SDL2_ttf shuts down, and TTF_Quit may only balance a TTF_Init that
  // succeeded.
  if (ttfStarted_) TTF_Quit();
}

bool TextCache::Init(std::string& error) {
  const std::vector<std::string> found = FindFontFiles({{"Comfortaa", "Bold"}, {"DejaVu Sans", "Bold"}});
  files_[static_cast<int>(Font::Title)] = found[0];
  files_[static_cast<int>(Font::Numbers)] = found[1];
  std::string missing;
  // These messages rely on Font::Title being 0 and Font::Numbers 1.
  if (files_[0].empty()) missing += " Comfortaa Bold (Debian package fonts-comfortaa)";
  if (files_[1].empty()) missing += " DejaVu Sans Bold (Debian package fonts-dejavu-core)";
  if (!missing.empty()) {
    error = "the font(s)" + missing + " cannot be found";
    return false;
  }
  if (TTF_Init() != 0) {
    error = std::string("SDL2_ttf cannot start: ") + TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  // Opening each face now reports an unreadable font file at start-up rather than at the first
  // text.
  for (int f = 0; f < 2; ++f)
    if (!Face(static_cast<Font>(f), 32, 0)) {
      error = "the font " + files_[f] + " cannot be opened: " + TTF_GetError();
      return false;
    }
  return true;
}

// The outline is a setting of the TTF_Font itself, so each font, size and outline has its own. A
// failed open is stored as null and not tried again; faces stay open until the destructor.
TTF_Font* TextCache::Face(Font font, int pixelSize, int outlinePx) {
  const auto key = std::make_tuple(static_cast<int>(font), pixelSize, outlinePx);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(files_[static_cast<int>(font)].c_str(), pixelSize);
  if (f && outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  return faces_[key] = f;
}

const TextCache::Entry* TextCache::Get(const std::string& text, Font font, int pixelSize, int outlinePx, Align align,
                                       int64_t frame) {
  if (text.empty()) return nullptr;
  const auto key = std::make_tuple(text, static_cast<int>(font), pixelSize, outlinePx, static_cast<int>(align));
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame;
    return it->second.texture ? &it->second : nullptr;
  }
  TTF_Font* fill = Face(font, pixelSize, 0);
  TTF_Font* outline = outlinePx > 0 ? Face(font, pixelSize, outlinePx) : fill;
  // The entry is made before rendering, so a text that fails stays cached without a texture: later
  // calls return null without rendering or logging it again until Trim drops it.
  Entry& e = entries_[key];
  e.lastUsed = frame;
  ++rendered_;
  if (!fill || !outline) return nullptr;

  struct Line {
    SDL_Surface *fill = nullptr, *outline = nullptr;
  };
  std::vector<Line> lines;
  bool failed = false;
  for (const std::string& s : SplitLines(text)) {
    Line l;
    if (!s.empty()) {
      const SDL_Color white{255, 255, 255, 255};
      l.fill = TTF_RenderUTF8_Blended(fill, s.c_str(), white);
      l.outline = outlinePx > 0 ? TTF_RenderUTF8_Blended(outline, s.c_str(), white) : nullptr;
      failed |= !l.fill || (outlinePx > 0 && !l.outline);
    }
    lines.push_back(l);
  }
  const int skip = TTF_FontLineSkip(fill);
  int width = 0;
  for (auto& l : lines) {
    // The outline adds outlinePx on both sides: a fill 100 wide with outline 3 takes 106. Empty
    // lines have no surface but still count in the height.
    if (l.fill) width = std::max(width, l.fill->w + 2 * outlinePx);
  }
  const int height = skip * static_cast<int>(lines.size()) + 2 * outlinePx;
  if (!failed && width > 0) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 2, 0);
    // Copies a surface's alpha into one channel, 0 for fill or 1 for outline. Taking the maximum
    // keeps lines that overlap, when a glyph surface is taller than the line skip, from erasing
    // each other.
    auto blit = [&](SDL_Surface* s, int ox, int oy, int channel) {
      for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
          const int tx = ox + x, ty = oy + y;
          if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
          const auto a = static_cast<uint8_t>(row[x] >> 24);  // ARGB8888
          uint8_t& dst = px[(static_cast<size_t>(ty) * width + tx) * 2 + channel];
          dst = std::max(dst, a);
        }
      }
    };
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (!l.fill) continue;
      const int w = l.fill->w + 2 * outlinePx;
      const int x = align == Align::Left ? 0 : align == Align::Right ? width - w : (width - w) / 2;
      const int y = static_cast<int>(i) * skip;
      // The outline surface already reaches outlinePx beyond the glyphs, so the fill is moved in
      // by that much to sit in its middle.
      blit(l.fill, x + outlinePx, y + outlinePx, 0);
      blit(l.outline ? l.outline : l.fill, x, y, 1);
      if (!l.outline) blit(l.fill, x + outlinePx, y + outlinePx, 1);
    }
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    // Rows are width * 2 bytes without padding; at GL's default alignment of 4, a width of 53 (106
    // bytes) would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, width, height, 0, GL_RG, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter needs mipmaps, and this texture has none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    e.width = width;
    e.height = height;
  } else if (failed) {
    Logf("render: cannot render the text \"{}\": {}", text, TTF_GetError());
  }
  for (auto& l : lines) {
    // Runs after failures too; SDL_FreeSurface accepts the null surfaces of empty lines.
    SDL_FreeSurface(l.fill);
    SDL_FreeSurface(l.outline);
  }
  return e.texture ? &e : nullptr;
}

namespace {
// A positive share gives at least one pixel: 0.1 of 32 rounds to 3, while 0.02 of 20 rounds to 0
// and is raised to 1.
int OutlinePixels(int pixelSize, float outlineShare) {
  return outlineShare > 0 ? std::max(1, static_cast<int>(std::lround(outlineShare * pixelSize))) : 0;
}

// The text without its last character (a whole UTF-8 sequence) and trailing blanks.
std::string DropLast(std::string s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  // The loop above took the continuation bytes, so this removes the lead byte: for "é" (C3 A9), A9
  // went there and C3 goes here.
  if (!s.empty()) s.pop_back();
  while (!s.empty() && (s.back() == ' ' || s.back() == ',')) s.pop_back();
  return s;
}
}  // namespace

// Must use the same width and height sums as Get, or text fitted here would not match its texture.
// Returns zero for empty text, a missing face or a failed measurement.
glm::ivec2 TextCache::Measure(const std::string& text, Font font, int pixelSize, int outlinePx) {
  TTF_Font* f = Face(font, pixelSize, 0);
  if (!f || text.empty()) return {0, 0};
  const std::vector<std::string> lines = SplitLines(text);
  int width = 0;
  for (const std::string& l : lines) {
    int w = 0, h = 0;
    if (!l.empty() && TTF_SizeUTF8(f, l.c_str(), &w, &h) != 0) return {0, 0};
    width = std::max(width, w);
  }
  return {width + 2 * outlinePx, TTF_FontLineSkip(f) * static_cast<int>(lines.size()) + 2 * outlinePx};
}

TextCache::Fitted TextCache::Fit(const std::string& text, Font font, int pixelSize, float outlineShare, glm::vec2 box) {
  box = glm::floor(box);  // whole pixels, as the cache key has them
  const auto key = std::make_tuple(text, static_cast<int>(font), pixelSize, static_cast<int>(outlineShare * 1000),
                                   static_cast<int>(box.x), static_cast<int>(box.y));
  if (auto it = fits_.find(key); it != fits_.end()) {
    it->second.lastUsed = fitFrame_;
    return it->second.fitted;
  }
  Fitted out;
  out.text = text;
  out.pixelSize = pixelSize;
  out.outlinePx = OutlinePixels(pixelSize, outlineShare);
  out.extent = Measure(text, font, pixelSize, out.outlinePx);
  // A box without a positive width and height sets no limit, so the text keeps its size.
  const bool boxed = box.x > 0 && box.y > 0;
  auto fits = [&](glm::ivec2 e) { return e.x <= box.x && e.y <= box.y; };
  if (boxed && out.extent.x > 0 && !fits(out.extent)) {
    const int smallest = std::max(4, static_cast<int>(std::ceil(pixelSize * kMinFit)));
    // Text extents grow nearly in proportion to the size: start from that guess and step down.
    const float k = std::min(box.x / static_cast<float>(out.extent.x), box.y / static_cast<float>(out.extent.y));
    // For 40 px text 300 wide in a box 200 wide, k is 0.667 and the search starts at 26. The
    // outline is worked out anew for each size tried.
    int px = std::clamp(static_cast<int>(pixelSize * k), smallest, pixelSize);
    auto at = [&](const std::string& t, int size) { return Measure(t, font, size, OutlinePixels(size, outlineShare)); };
    while (px > smallest && !fits(at(text, px))) --px;
    out.pixelSize = px;
    out.outlinePx = OutlinePixels(px, outlineShare);
    out.extent = at(text, px);
    out.shrunk = true;
    // Only excess width is cut; text that is merely too tall stays whole. Characters go from the
    // end of the whole string until text and ellipsis fit, and if nothing fits the ellipsis stands
    // alone.
    if (!fits(out.extent) && out.extent.x > box.x) {
      const std::string ellipsis = "\u2026";
      std::string head = text;
      while (!head.empty()) {
        head = DropLast(head);
        const glm::ivec2 e = at(head + ellipsis, px);
        if (e.x <= box.x) break;
      }
      out.text = head + ellipsis;
      out.extent = at(out.text, px);
      out.cut = true;
    }
  }
  fits_[key] = {out, fitFrame_};
  return out;
}

namespace {
// Keeps the `keep` most recently used entries of a cache keyed to {value with lastUsed}.
template <class Map, class Drop>
void KeepNewest(Map& map, size_t keep, Drop drop) {
  if (map.size() <= keep) return;
  std::vector<int64_t> used;
  used.reserve(map.size());
  for (const auto& [key, value] : map) used.push_back(value.lastUsed);
  std::nth_element(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(map.size() - keep), used.end());
  // With frames 10, 20, 30, 40, 50 and keep 3, index 2 gives 30, so 10 and 20 go. Entries used in
  // the cutoff frame itself all stay, even if that leaves more than keep.
  const int64_t oldestKept = used[map.size() - keep];
  for (auto it = map.begin(); it != map.end() && map.size() > keep;) {
    if (it->second.lastUsed < oldestKept) {
      drop(it->second);
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace

void TextCache::Trim(int64_t frame) {
  fitFrame_ = frame;
  // The menus' labels go unused for a whole match, and rendering them all again made the
  // reload after it a long frame: a text is kept two minutes after its last use, and at
  // most kMaxTexts of them, so texts that keep changing (the clock, damage numbers) cannot
  // pile up.
  constexpr int64_t kKeepFrames = 2 * 60 * 60;
  // An entry last used in frame 100 is kept through frame 7300 and dropped at 7301.
  auto old = [&](const auto& entry) { return frame - entry.second.lastUsed > kKeepFrames; };
  std::erase_if(fits_, old);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (old(*it)) {
      // The entry holds just the texture's name, so the texture is deleted before the entry is
      // erased.
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  KeepNewest(fits_, kMaxTexts, [](FitEntry&) {});
  KeepNewest(entries_, kMaxTexts, [](Entry& e) {
    if (e.texture) glDeleteTextures(1, &e.texture);
  });
}

}  // namespace vt::render
