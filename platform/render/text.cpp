/*
 * Renders UTF-8 text with SDL_ttf into two-channel GL textures, fill in red and outline in green,
 * and caches them by text and style. Get splits a text into lines, Runs cuts each line into
 * stretches of one font file and script, FileFor picks that file, asking fontconfig when the known
 * fonts lack a character, and Face opens it at a size. Measure and Fit go through the same runs to
 * size a text before it is drawn. Init must succeed first. Trim advances the frame that uses are
 * stamped with and drops what has gone unused, so fonts and entries obtained earlier must not be
 * held across it.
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
#include "platform/engine/start_marks.h"

namespace vt::render {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file fontconfig's best match for the pattern names; empty when it has none.
std::string MatchFile(FcConfig* config, const std::string& family, const std::string& style) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  // Fontconfig expects both substitutions before a match: the first applies the configuration's
  // rules, such as aliases, and the second fills in the defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  // The path belongs to the matched pattern, so it is copied into the string before that pattern
  // is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// The code point at `i`, moving `i` past it; a byte that starts no valid sequence reads as
// U+FFFD and moves one byte.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // n is the number of continuation bytes the lead byte announces: 0x41 gives 0, 0xC3 gives 1,
  // 0xE2 gives 2 and 0xF0 gives 3. A stray continuation byte gives -1.
  const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // Catches a bad lead byte and a sequence cut off by the end of the string: 0xE2 with one byte
  // after it has i + n = 2 in a string of size 2. This keeps the loop below from reading past the
  // end.
  if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
    ++i;
    return n == 0 ? c : 0xFFFD;
  }
  // The shifted mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes. For E2 80 A6 the value goes 0x2, 0x80, 0x2026.
  char32_t cp = n == 0 ? c : c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    // Moving one byte rather than the whole announced length lets a good character right after a
    // broken lead byte still be read.
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += n + 1;
  return cp;
}

// The scripts HarfBuzz must be told of to join (Arabic), order (Hebrew, Arabic) or combine
// (Devanagari) their letters; null for the rest, which the font's defaults shape well.
const char* ShapingScript(char32_t c, bool& rtl) {
  // rtl is written on every path, so callers get a definite value. Each tag is spelled in a single
  // return statement, so repeated calls give the same pointer, and Runs relies on that when it
  // compares scripts by address. Spelling a tag in a second place could split runs that belong
  // together.
  rtl = false;
  if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F)) return rtl = true, "Hebr";
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
      (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return rtl = true, "Arab";
  if (c >= 0x0900 && c <= 0x097F) return "Deva";
  return nullptr;
}

// Spaces, digits and ASCII punctuation belong to the run around them.
bool Neutral(char32_t c) { return c < 0x80 && !std::isalpha(static_cast<int>(c)); }

// The index is the face within the file, since a font collection holds several; an empty file
// means nothing was found.
struct FoundFont {
  std::string file;
  int index = 0;
};

// The first scalable, not colour-bitmap font in fontconfig's order for a bold sans-serif
// that has the character.
FoundFont FontWith(FcConfig* config, char32_t c) {
  FoundFont found;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  if (!pattern || !wanted) return found;
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Bold"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The sorted list also contains fonts without the character, because the charset in the pattern
  // is a preference, not a filter. Each candidate is therefore checked, and the first that passes
  // ends the loop. The patterns belong to the set, so the file name is copied before the set is
  // destroyed.
  if (FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
    for (int i = 0; i < set->nfont && found.file.empty(); ++i) {
      FcPattern* font = set->fonts[i];
      FcCharSet* has = nullptr;
      FcBool color = FcFalse, scalable = FcTrue;
      FcChar8* file = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c)) continue;
      // Our texts are coverage masks with an outline: a colour bitmap has neither.
      if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color) continue;
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      found.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(font, FC_INDEX, 0, &found.index);
    }
    FcFontSetDestroy(set);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

// Gives at least one line, even for empty text, and a trailing newline adds an empty one: "a\n"
// makes two lines and takes the height of two.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}

}  // namespace

// Returns one path per query in the order asked, with an empty string for a font not found, so
// callers can match results by position.
std::vector<std::string> FindFontFiles(const std::vector<FontQuery>& fonts) {
  // The packaged files first: reading fontconfig's configuration and caches costs more at
  // the start than the rest of the fonts' set-up. One configuration for the lookups the
  // packaged files do not answer, let go afterwards: the game needs none later.
  const auto packaged = [](const std::string& compact) {
    // The family is compared in lower case without spaces, so "DejaVu Sans" becomes "dejavusans"
    // and is found in the lowered path. The style is not looked at here; both files are bold.
    for (const char* f : {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
      if (Lower(f).find(compact) != std::string::npos && std::filesystem::exists(f)) return std::string(f);
    return std::string();
  };
  FcConfig* config = nullptr;
  bool configTried = false;
  std::vector<std::string> files;
  for (const FontQuery& q : fonts) {
    std::string compact = Lower(q.family);
    std::erase(compact, ' ');
    std::string file = packaged(compact);
    if (file.empty()) {
      // configTried is kept apart from the pointer so that a configuration that fails to load is
      // not tried again for the next font.
      if (!configTried) config = FcInitLoadConfigAndFonts(), configTried = true;
      // The best match is always something; only a file of the asked family will do.
      file = config ? MatchFile(config, q.family, q.style) : std::string();
      if (file.empty() || Lower(file).find(compact) == std::string::npos || !std::filesystem::exists(file)) file.clear();
    }
    files.push_back(std::move(file));
  }
  if (config) FcConfigDestroy(config);
  return files;
}

// Needs the GL context still current for the textures. Fonts must be closed before TTF_Quit, which
// shuts down the library they live in, and TTF_Quit runs only if Init got as far as starting it.
TextCache::~TextCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
  for (auto& [key, f] : faces_) TTF_CloseFont(f.font);
  if (ttfStarted_) TTF_Quit();
  if (fontconfig_) FcConfigDestroy(static_cast<FcConfig*>(fontconfig_));
}

bool TextCache::Init(std::string& error) {
  const start_marks::Timed timed("fonts");
  // The order of the queries is the order of the results used below. The checks by number and the
  // loop further down also take Title as 0 and Numbers as 1, and Face treats 2 and above as
  // fallback fonts, so the enum's values matter.
  const std::vector<std::string> found = FindFontFiles({{"Comfortaa", "Bold"}, {"DejaVu Sans", "Bold"}});
  files_[static_cast<int>(Font::Title)] = found[0];
  files_[static_cast<int>(Font::Numbers)] = found[1];
  std::string missing;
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
  // Opening both fonts now makes an unreadable file fail at start instead of at the first text.
  // Size 32 without outline is also the face FileFor and Runs ask about glyphs, so it is used
  // again.
  for (int f = 0; f < 2; ++f)
    if (!Face(static_cast<Font>(f), 32, 0)) {
      error = "the font " + files_[f] + " cannot be opened: " + TTF_GetError();
      return false;
    }
  return true;
}

// Files 0 and 1 are the game's own fonts and 2 upwards index the fallbacks, so file 3 is
// fallbacks_[1]. Outline, script and direction are settings of the opened font itself, which is
// why they are part of the key: sharing one font between them would change it under another user.
// The cache owns the font.
TTF_Font* TextCache::Face(int file, int pixelSize, int outlinePx, const char* script, bool rtl) {
  const auto key = std::make_tuple(file, pixelSize, outlinePx, std::string(script ? script : ""), rtl);
  if (auto it = faces_.find(key); it != faces_.end()) {
    it->second.lastUsed = now_;
    return it->second.font;
  }
  const bool fallback = file >= 2;
  const std::string& path = fallback ? fallbacks_[file - 2] : files_[file];
  TTF_Font* f = TTF_OpenFontIndex(path.c_str(), pixelSize, fallback ? fallbackIndex_[file - 2] : 0);
  if (f && outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  if (f && script) TTF_SetFontScriptName(f, script);
  if (f && rtl) TTF_SetFontDirection(f, TTF_DIRECTION_RTL);
  // A font that failed to open is stored as null too, so later calls return null at once instead
  // of going to the file again, until Trim drops the record.
  faces_[key] = {f, now_};
  return f;
}

// Tries the primary font, then the fallbacks found so far, then fontconfig, and returns -1 when
// none has the character. The answer is remembered per primary font, -1 included, so the slow
// search runs once for each pair. Control characters go to the primary font without a search.
int TextCache::FileFor(char32_t c, int primary) {
  if (c < 0x20) return primary;
  const auto key = std::make_pair(primary, c);
  if (auto it = glyphFile_.find(key); it != glyphFile_.end()) return it->second;
  // Whether a font has a glyph does not depend on its size, so one fixed size answers for all of
  // them.
  auto provides = [&](int file) {
    TTF_Font* f = Face(file, 32, 0);
    return f && TTF_GlyphIsProvided32(f, c);
  };
  int file = -1;
  if (provides(primary)) file = primary;
  for (size_t k = 0; file < 0 && k < fallbacks_.size(); ++k)
    if (provides(static_cast<int>(k) + 2)) file = static_cast<int>(k) + 2;
  if (file < 0) {
    // Loaded at the first character that the known fonts lack, because reading the configuration
    // is slow, and then kept until destruction for later ones.
    if (!fontconfig_) fontconfig_ = FcInitLoadConfigAndFonts();
    const FoundFont found = fontconfig_ ? FontWith(static_cast<FcConfig*>(fontconfig_), c) : FoundFont{};
    if (!found.file.empty()) {
      fallbacks_.push_back(found.file);
      fallbackIndex_.push_back(found.index);
      // The new font sits at index size - 1, and fallbacks start at file 2, hence size + 1: the
      // first fallback is file 2. It is asked again because the file may not open, or SDL_ttf may
      // not find the glyph in it.
      if (provides(static_cast<int>(fallbacks_.size()) + 1)) {
        file = static_cast<int>(fallbacks_.size()) + 1;
        Logf("render: characters the game's fonts lack come from {}", found.file);
      }
    }
  }
  // The set lets each missing character be logged once, even when both primary fonts look for it.
  if (file < 0 && missing_.insert(c).second) Logf("render: no installed font has the character U+{:04X}", static_cast<uint32_t>(c));
  return glyphFile_[key] = file;
}

// Cuts a line into stretches that can each be rendered with a single font and script. The runs
// keep the order and the bytes of the line, so joined together they give it back, and an empty
// line has none.
std::vector<TextCache::Run> TextCache::Runs(const std::string& line, Font font) {
  const int primary = static_cast<int>(font);
  std::vector<Run> runs;
  for (size_t i = 0; i < line.size();) {
    const size_t start = i;
    const char32_t c = NextCodePoint(line, i);
    bool rtl = false;
    const char* script = ShapingScript(c, rtl);
    int file = FileFor(c, primary);
    if (file < 0) file = primary;  // drawn as the font's box, and reported
    // A space or digit stays in the current run if that run's font has it. Hebrew letters, a space
    // and more Hebrew thus remain one run and are shaped together, although the space alone has no
    // script and may come from another file. At the start of a line there is no run to join, so a
    // neutral character opens its own.
    if (!runs.empty() && Neutral(c)) {
      Run& last = runs.back();
      TTF_Font* f = Face(last.file, 32, 0);
      if (f && TTF_GlyphIsProvided32(f, c)) {
        last.text.append(line, start, i - start);
        continue;
      }
    }
    if (runs.empty() || runs.back().file != file || runs.back().script != script)
      runs.push_back({"", file, script, rtl});
    runs.back().text.append(line, start, i - start);
  }
  return runs;
}

// Returns null for empty text, for text without any width and when rendering fails. Otherwise the
// pointer is to the cached entry, which lasts until a Trim drops it. Needs a current GL context
// when the text is not cached yet.
const TextCache::Entry* TextCache::Get(const std::string& text, Font font, int pixelSize, int outlinePx, Align align,
                                       int64_t frame) {
  if (text.empty()) return nullptr;
  now_ = frame;
  const auto key = std::make_tuple(text, static_cast<int>(font), pixelSize, outlinePx, static_cast<int>(align));
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame;
    return it->second.texture ? &it->second : nullptr;
  }
  const start_marks::Timed timed("text");
  TTF_Font* fill = Face(font, pixelSize, 0);
  TTF_Font* outline = outlinePx > 0 ? Face(font, pixelSize, outlinePx) : fill;
  // The entry is made before rendering, so a failure leaves one with texture 0 and the next frames
  // return null from the lookup above without trying again. Nothing below adds to entries_, so the
  // reference holds.
  Entry& e = entries_[key];
  e.lastUsed = frame;
  ++rendered_;
  if (!fill || !outline) return nullptr;

  // Each line is its runs side by side, on one baseline: the highest ascent among them.
  struct Piece {
    // These surfaces are owned by the piece and are freed at the end of the function, whether or
    // not a texture was made.
    SDL_Surface *fill = nullptr, *outline = nullptr;
    int ascent = 0;
  };
  struct Line {
    std::vector<Piece> pieces;
    int width = 0, ascent = 0;
  };
  std::vector<Line> lines;
  bool failed = false;
  // The line pitch starts from the main font and grows to the largest of the fonts used, so a
  // taller fallback font does not run into the line below.
  int skip = TTF_FontLineSkip(fill);
  for (const std::string& s : SplitLines(text)) {
    Line l;
    for (const Run& r : Runs(s, font)) {
      TTF_Font* runFill = Face(r.file, pixelSize, 0, r.script, r.rtl);
      TTF_Font* runOutline = outlinePx > 0 ? Face(r.file, pixelSize, outlinePx, r.script, r.rtl) : runFill;
      if (!runFill || !runOutline) {
        failed = true;
        continue;
      }
      const SDL_Color white{255, 255, 255, 255};
      Piece p;
      p.fill = TTF_RenderUTF8_Blended(runFill, r.text.c_str(), white);
      p.outline = outlinePx > 0 ? TTF_RenderUTF8_Blended(runOutline, r.text.c_str(), white) : nullptr;
      p.ascent = TTF_FontAscent(runFill);
      // One failed piece means no texture for the whole text, but the loop goes on so that the
      // surfaces already made reach the clean-up.
      failed |= !p.fill || (outlinePx > 0 && !p.outline);
      if (p.fill) l.width += p.fill->w;
      l.ascent = std::max(l.ascent, p.ascent);
      skip = std::max(skip, TTF_FontLineSkip(runFill));
      l.pieces.push_back(p);
    }
    lines.push_back(std::move(l));
  }
  int width = 0;
  for (auto& l : lines)
    if (l.width > 0) width = std::max(width, l.width + 2 * outlinePx);
  // The outline margin is added once around the whole block, not per line: two lines at a pitch of
  // 40 with an outline of 3 give 86.
  const int height = skip * static_cast<int>(lines.size()) + 2 * outlinePx;
  if (!failed && width > 0) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 2, 0);
    // Takes the larger coverage rather than overwriting, because the outline of one piece reaches
    // into its neighbour, whose transparent margin would otherwise erase it. Rows are stepped by
    // pitch, which can be more than four bytes times the width, and pixels outside the texture are
    // skipped.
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
      const int w = l.width + 2 * outlinePx;
      int x = align == Align::Left ? 0 : align == Align::Right ? width - w : (width - w) / 2;
      for (const Piece& p : l.pieces) {
        if (!p.fill) continue;
        // Lowers a piece with a smaller ascent onto the common baseline: with ascents of 30 and
        // 24, the second starts 6 pixels further down.
        const int y = static_cast<int>(i) * skip + (l.ascent - p.ascent);
        // An outlined surface reaches outlinePx beyond the letters on each side, so the fill is
        // set in by that much to lie in the middle of it. Without an outline, the fill's coverage
        // goes into both channels.
        blit(p.fill, x + outlinePx, y + outlinePx, 0);
        blit(p.outline ? p.outline : p.fill, x, y, 1);
        if (!p.outline) blit(p.fill, x + outlinePx, y + outlinePx, 1);
        x += p.fill->w;
      }
    }
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    // Rows are packed at two bytes a pixel. With GL's default alignment of 4, a width of 5 would
    // be read in steps of 12 bytes instead of 10 and the text would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, width, height, 0, GL_RG, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // There is one level only, and GL's default minifying filter needs mipmaps; left at that, the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    e.width = width;
    e.height = height;
  } else if (failed) {
    Logf("render: cannot render the text \"{}\": {}", text, TTF_GetError());
  }
  for (auto& l : lines)
    for (auto& p : l.pieces) {
      SDL_FreeSurface(p.fill);
      SDL_FreeSurface(p.outline);
    }
  return e.texture ? &e : nullptr;
}

namespace {
// A positive share gives at least one pixel, so small text keeps its outline: 0.06 of 8 rounds to
// 0 and becomes 1, while at 32 it is 2.
int OutlinePixels(int pixelSize, float outlineShare) {
  return outlineShare > 0 ? std::max(1, static_cast<int>(std::lround(outlineShare * pixelSize))) : 0;
}

// The text without its last character (a whole UTF-8 sequence) and trailing blanks.
std::string DropLast(std::string s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  // The loop before has removed the continuation bytes, so this takes the lead byte, or a plain
  // ASCII character.
  if (!s.empty()) s.pop_back();
  while (!s.empty() && (s.back() == ' ' || s.back() == ',')) s.pop_back();
  return s;
}
}  // namespace

// Must add up widths, line pitch and margin as Get does, or a text fitted here would come out at
// another size when drawn. Runs are measured without outline, and the margin is added once at the
// end. Empty text, or a font that cannot be opened or measured, gives {0, 0}.
glm::ivec2 TextCache::Measure(const std::string& text, Font font, int pixelSize, int outlinePx) {
  const start_marks::Timed timed("text");
  TTF_Font* f = Face(font, pixelSize, 0);
  if (!f || text.empty()) return {0, 0};
  const std::vector<std::string> lines = SplitLines(text);
  int width = 0, skip = TTF_FontLineSkip(f);
  for (const std::string& l : lines) {
    int lineWidth = 0;
    for (const Run& r : Runs(l, font)) {
      TTF_Font* face = Face(r.file, pixelSize, 0, r.script, r.rtl);
      int w = 0, h = 0;
      if (!face || TTF_SizeUTF8(face, r.text.c_str(), &w, &h) != 0) return {0, 0};
      lineWidth += w;
      skip = std::max(skip, TTF_FontLineSkip(face));
    }
    width = std::max(width, lineWidth);
  }
  return {width + 2 * outlinePx, skip * static_cast<int>(lines.size()) + 2 * outlinePx};
}

// Shrinks a text to the box and, if it is still too wide at the smallest size, cuts it and adds an
// ellipsis. A box with a side of zero or less sets no limit. The share enters the key in whole
// thousandths, so shares that differ by less than that can get the same cached result.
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
  const bool boxed = box.x > 0 && box.y > 0;
  auto fits = [&](glm::ivec2 e) { return e.x <= box.x && e.y <= box.y; };
  if (boxed && out.extent.x > 0 && !fits(out.extent)) {
    const int smallest = std::max(4, static_cast<int>(std::ceil(pixelSize * kMinFit)));
    // Text extents grow nearly in proportion to the size: start from that guess and step down.
    const float k = std::min(box.x / static_cast<float>(out.extent.x), box.y / static_cast<float>(out.extent.y));
    // With size 40, an extent of 300 by 50 and a box of 200 by 60, k is 0.667 and the search
    // starts at 26. It only steps down from there, each step measuring the text again, and stops
    // at the smallest size even if that does not fit.
    int px = std::clamp(static_cast<int>(pixelSize * k), smallest, pixelSize);
    auto at = [&](const std::string& t, int size) { return Measure(t, font, size, OutlinePixels(size, outlineShare)); };
    while (px > smallest && !fits(at(text, px))) --px;
    out.pixelSize = px;
    out.outlinePx = OutlinePixels(px, outlineShare);
    out.extent = at(text, px);
    out.shrunk = true;
    // Cutting helps the width alone, so a text that is merely too tall stays whole at the smallest
    // size.
    if (!fits(out.extent) && out.extent.x > box.x) {
      const std::string ellipsis = "\u2026";
      std::string head = text;
      // Takes characters off the end until the rest fits with the ellipsis. Blanks and commas
      // before the cut go too, so "Hello, w" is followed by "Hello" and not "Hello, ". If nothing
      // fits, the ellipsis alone remains.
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
  // keep must be at least 1, as used[size - keep] is read below. With uses at 1, 2, 3, 4, 5 and
  // keep 3, the limit is 3 and the first two go. Entries last used in the same frame as the limit
  // all stay, so the map may end up larger than keep.
  if (map.size() <= keep) return;
  std::vector<int64_t> used;
  used.reserve(map.size());
  for (const auto& [key, value] : map) used.push_back(value.lastUsed);
  std::nth_element(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(map.size() - keep), used.end());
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

// Takes the current frame number, which should not go backwards, as ages are differences from it.
// fitFrame_ stamps the fits and now_ the faces, so both must be set for measuring done before the
// next Get.
void TextCache::Trim(int64_t frame) {
  fitFrame_ = frame;
  now_ = frame;
  // A face holds its glyphs' outlines and metrics and its shaper's buffers; the sizes tried
  // while fitting a text, and a panel's sizes once its texts are rendered, are not needed
  // again soon.
  std::erase_if(faces_, [frame](const auto& face) {
    // Closing a face does no harm to the cached textures, which hold finished pixels; Face opens
    // it again when a new text needs it.
    if (frame - face.second.lastUsed <= kFaceKeepFrames) return false;
    if (face.second.font) TTF_CloseFont(face.second.font);
    return true;
  });
  // The menus' labels go unused for a whole match, and rendering them all again made the
  // reload after it a long frame: a text is kept two minutes after its last use, and at
  // most kMaxTexts of them, so texts that keep changing (the clock, damage numbers) cannot
  // pile up.
  constexpr int64_t kKeepFrames = 2 * 60 * 60;
  auto old = [&](const auto& entry) { return frame - entry.second.lastUsed > kKeepFrames; };
  std::erase_if(fits_, old);
  // Written as a loop because each texture must be deleted before its entry is erased, which loses
  // the name.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (old(*it)) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // A fit holds no GL object, so there is nothing to release. The size limit comes after the age
  // limit and therefore counts just the entries that are still recent.
  KeepNewest(fits_, kMaxTexts, [](FitEntry&) {});
  KeepNewest(entries_, kMaxTexts, [](Entry& e) {
    if (e.texture) glDeleteTextures(1, &e.texture);
  });
}

}  // namespace vt::render
