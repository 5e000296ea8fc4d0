#pragma once
// Outlined text through SDL2_ttf. A text is rendered once per (text, font, pixel size,
// outline) into a two-channel texture, R = fill coverage and G = outline coverage, so the
// colours (and gradients) are applied when drawing and changing them costs nothing.
//
// A character the game's font lacks (a player's name in another script) is drawn, glyph
// by glyph, with the first font fontconfig finds that has it (Noto CJK, Noto, DejaVu,
// Symbola for emoji); one that no installed font has is reported in missingGlyphs() and
// logged once, never drawn as a box without saying so.
#include <epoxy/gl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace vt::render {

struct FontQuery {
  std::string family, style;
};
// Font files: the Debian packages' paths of the game's fonts, else fontconfig's library
// (no subprocess); one per query, empty when the family is not installed.
std::vector<std::string> FindFontFiles(const std::vector<FontQuery>& fonts);

class TextCache {
 public:
  ~TextCache();
  // Finds and opens the fonts; false with `error` naming what is missing.
  bool Init(std::string& error);

  struct Entry {
    GLuint texture = 0;
    int width = 0, height = 0;  // pixels
    int64_t lastUsed = 0;
  };
  // How a text is shown in a box (both in pixels): at `pixelSize` when it fits; else
  // smaller, down to kMinFit of it; a text still too wide at that size is cut and ends
  // in an ellipsis. Measured with the fonts only, so it needs no GL context.
  static constexpr float kMinFit = 0.6f;
  struct Fitted {
    std::string text;
    int pixelSize = 0, outlinePx = 0;
    glm::ivec2 extent{0};  // the fitted text's size in pixels
    bool shrunk = false, cut = false;
  };
  Fitted Fit(const std::string& text, Font font, int pixelSize, float outlineShare, glm::vec2 box);
  // The pixel size a text would have, without rendering it; {0, 0} when it cannot be measured.
  glm::ivec2 Measure(const std::string& text, Font font, int pixelSize, int outlinePx);

  // Null for an empty text or one that cannot be rendered (logged once).
  const Entry* Get(const std::string& text, Font font, int pixelSize, int outlinePx, Align align, int64_t frame);
  // Drops textures unused for two minutes, and the oldest beyond kMaxTexts, so changing
  // texts (timers, scores) do not pile up while the menus' labels outlast a match; and
  // closes the font faces (one per size and outline) unused for kFaceKeepFrames.
  static constexpr size_t kMaxTexts = 1024;
  static constexpr int64_t kFaceKeepFrames = 2 * 60;
  void Trim(int64_t frame);
  size_t size() const { return entries_.size(); }
  size_t rendered() const { return rendered_; }  // texts rendered into textures so far
  size_t openFaces() const { return faces_.size(); }
  // Characters (code points) that no installed font could draw, in any text so far.
  const std::set<char32_t>& missingGlyphs() const { return missing_; }
  // The fallback font files found so far, in the order they were found.
  const std::vector<std::string>& fallbackFiles() const { return fallbacks_; }

 private:
  // A stretch of one line drawn with one font file (0, 1: the game's fonts; 2 on: the
  // fallbacks) and, for scripts that need it, the shaping script and direction.
  struct Run {
    std::string text;
    int file = 0;
    const char* script = nullptr;  // an ISO 15924 tag, or null for the font's default
    bool rtl = false;
  };
  std::vector<Run> Runs(const std::string& line, Font font);
  int FileFor(char32_t c, int primary);
  TTF_Font* Face(int file, int pixelSize, int outlinePx, const char* script = nullptr, bool rtl = false);
  TTF_Font* Face(Font font, int pixelSize, int outlinePx) { return Face(static_cast<int>(font), pixelSize, outlinePx); }
  std::string files_[2];
  std::vector<std::string> fallbacks_;
  std::vector<int> fallbackIndex_;  // the face within a collection (.ttc)
  std::map<std::pair<int, char32_t>, int> glyphFile_;  // (primary, character) -> file, -1 for none
  std::set<char32_t> missing_;
  void* fontconfig_ = nullptr;  // FcConfig, made on the first character the game's fonts lack
  struct FaceEntry {
    TTF_Font* font = nullptr;
    int64_t lastUsed = 0;
  };
  std::map<std::tuple<int, int, int, std::string, bool>, FaceEntry> faces_;
  int64_t now_ = 0;  // the frame of the latest Get or Trim
  std::map<std::tuple<std::string, int, int, int, int>, Entry> entries_;
  struct FitEntry {
    Fitted fitted;
    int64_t lastUsed = 0;
  };
  std::map<std::tuple<std::string, int, int, int, int, int>, FitEntry> fits_;
  int64_t fitFrame_ = 0;
  size_t rendered_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace vt::render
