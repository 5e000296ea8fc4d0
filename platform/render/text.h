#pragma once
// Outlined text through SDL2_ttf. A text is rendered once per (text, font, pixel size,
// outline) into a two-channel texture, R = fill coverage and G = outline coverage, so the
// colours (and gradients) are applied when drawing and changing them costs nothing.
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace vt::render {

// Font files found through fontconfig (fc-match), with the Debian paths as a fallback.
// Empty when the family is not installed.
std::string FindFontFile(const std::string& family, const std::string& style);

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
  // Null for an empty text or one that cannot be rendered (logged once).
  const Entry* Get(const std::string& text, Font font, int pixelSize, int outlinePx, Align align, int64_t frame);
  // Drops textures unused for a while, so changing texts (timers, scores) do not pile up.
  void Trim(int64_t frame);
  size_t size() const { return entries_.size(); }

 private:
  TTF_Font* Face(Font font, int pixelSize, int outlinePx);
  std::string files_[2];
  std::map<std::tuple<int, int, int>, TTF_Font*> faces_;
  std::map<std::tuple<std::string, int, int, int, int>, Entry> entries_;
  bool ttfStarted_ = false;
};

}  // namespace vt::render
