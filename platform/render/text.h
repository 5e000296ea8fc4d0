#pragma once
// Outlined text through SDL2_ttf. A text is rendered once per (text, font, pixel size,
// outline) into a two-channel texture, R = fill coverage and G = outline coverage, so the
// colours (and gradients) are applied when drawing and changing them costs nothing.
#include <epoxy/gl.h>

#include <glm/glm.hpp>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace vt::render {

struct FontQuery {
  std::string family, style;
};
// Font files found through fontconfig's library (no subprocess), with the Debian paths
// as a fallback; one per query, empty when the family is not installed.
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
  // texts (timers, scores) do not pile up while the menus' labels outlast a match.
  static constexpr size_t kMaxTexts = 1024;
  void Trim(int64_t frame);
  size_t size() const { return entries_.size(); }
  size_t rendered() const { return rendered_; }  // texts rendered into textures so far

 private:
  TTF_Font* Face(Font font, int pixelSize, int outlinePx);
  std::string files_[2];
  std::map<std::tuple<int, int, int>, TTF_Font*> faces_;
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
