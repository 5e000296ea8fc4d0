/*
 * Draws the dressed tank over black and over white, then turns the two captures into one square
 * image with transparency. The window is opened first, and building the scene fills in the camera
 * and tank that rendering uses. Rendering returns both captures, and the cropping and shrinking
 * work from those pixels alone.
 */
#include "tools/skins/pictures.h"

#include <algorithm>
#include <cmath>

#include "duel/DuelTuning.h"
#include "menus/Skin.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/render/renderer.h"

namespace vt::skintool {
namespace {

struct Square {
  int x0, y0, side;
};

// `i` is the index of the pixel's first channel. A background shows through by 1 - alpha, so white
// minus black, averaged over the channels, gives that share: 255 against 0 is alpha 0, equal
// values are alpha 1.
float Alpha(const Renders& r, size_t i) {
  float diff = 0;
  for (int c = 0; c < 3; ++c) diff += (r.white.rgb[i + c] - r.black.rgb[i + c]) / 255.0f;
  return std::clamp(1 - diff / 3, 0.0f, 1.0f);
}

Square AroundSubject(const Renders& r) {
  const RgbImage& b = r.black;
  int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (Alpha(r, (static_cast<size_t>(y) * b.width + x) * 3) > 0.02f)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  // x1 is still -1 when no pixel passed the threshold, so an empty picture falls back to the top
  // left square.
  if (x1 < 0) return {0, 0, std::min(b.width, b.height)};
  int side = static_cast<int>(std::max(x1 - x0 + 1, y1 - y0 + 1) * 1.08f);
  side = std::min({side, b.width, b.height});
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // Slides the square back inside the image near an edge; the cap on side above keeps both upper
  // bounds from going negative.
  return {std::clamp(cx - side / 2, 0, b.width - side), std::clamp(cy - side / 2, 0, b.height - side), side};
}

Rgba Matte(const Renders& r, int size, Square sq) {
  const RgbImage& b = r.black;
  Rgba out{size, std::vector<unsigned char>(static_cast<size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      // Integer bounds make neighbouring blocks meet without gaps: side 300 to size 128 starts
      // them at 0, 2, 4, 7. `size` must not exceed the side, or some blocks hold no pixels to
      // average.
      for (int sy = y * sq.side / size; sy < (y + 1) * sq.side / size; ++sy)
        for (int sx = x * sq.side / size; sx < (x + 1) * sq.side / size; ++sx) {
          const size_t i = (static_cast<size_t>(sq.y0 + sy) * b.width + (sq.x0 + sx)) * 3;
          for (int c = 0; c < 3; ++c) acc[c] += b.rgb[i + c] / 255.0f;  // premultiplied by alpha
          acc[3] += Alpha(r, i);
          ++n;
        }
      unsigned char* px = &out.pixels[(static_cast<size_t>(y) * size + x) * 4];
      const float a = acc[3] / n;
      // Dividing by alpha undoes the premultiplication: a mean of 0.3 at alpha 0.5 gives 0.6,
      // stored as 153. Nearly clear pixels become black instead of dividing by almost nothing.
      for (int c = 0; c < 3; ++c)
        px[c] = static_cast<unsigned char>(std::lround(a > 0.004f ? std::min(1.0f, acc[c] / n / a) * 255 : 0));
      px[3] = static_cast<unsigned char>(std::lround(a * 255));
    }
  return out;
}

RgbImage Frame(Desktop& desktop, PictureScene& shot, Color background) {
  shot.camera->clearColor = background;
  desktop.Step(1.0 / 60);
  return desktop.renderer()->Capture();
}

}  // namespace

bool OpenPictureWindow(Desktop& desktop, bool large, std::string& error) {
  MutableSettings().quality = "low";
  DesktopOptions options;
  options.title = "Vortank skin pictures";
  if (large) options.width = 1152, options.height = 2048;
  return desktop.Open(options, error);
}

void BuildPictureScene(Scene& s, PictureScene& shot) {
  GameObject& cam = s.Create("camera");
  shot.camera = &cam.Add<Camera>();
  shot.camera->fieldOfView = 60;
  cam.SetLocalPosition({1.6f, 3.0f, 3.6f});
  cam.SetRotation(LookRotation(glm::vec3(0, 0.55f, 0) - cam.localPosition()));
  GameObject& sun = s.Create("sun");
  auto& light = sun.Add<Light>();
  light.shadows = false;
  sun.SetLocalEuler({50, 200, 0});
  GameObject& tank = s.Create("tank");
  tank.SetLocalEuler({0, -30, 0});
  shot.tank = BuildTankModel(s, tank, LoadDuelTuning(), nullptr, nullptr);
}

Renders Render(Desktop& desktop, PictureScene& shot, const Skin& skin) {
  Dress(shot.tank, skin);
  Frame(desktop, shot, {0, 0, 0, 1});  // the first frame of a material may still load its texture
  Renders r;
  // Only the background may differ between these two frames, since any other change would be read
  // as transparency.
  r.black = Frame(desktop, shot, {0, 0, 0, 1});
  r.white = Frame(desktop, shot, {1, 1, 1, 1});
  return r;
}

int SubjectSide(const Renders& r) { return AroundSubject(r).side; }

Rgba Picture(const Renders& r, int size) { return Matte(r, size, AroundSubject(r)); }

}  // namespace vt::skintool
