// vt_skin_pictures: renders every skin of assets/skins/ on the tank model through the
// game's own renderer (an SDL window; under Xvfb on a machine without a display) and
// writes the shop pictures assets/sprites/skins/<id>.png with a transparent background,
// plus the pattern textures assets/textures/skin_*.png the skins refer to. With --icons
// it renders the first skin's tank once, large, and writes the application icons
// assets/icons/vortank-<size>.png instead.
//
// The background is taken out by rendering each picture twice, over black and over
// white: where the two differ the pixel is see-through by that much, which also keeps
// the multisampled edges soft.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

#include "menus/Skin.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/render/renderer.h"
#include "tools/skins/patterns.h"
#include "tools/skins/tank_model.h"

namespace fs = std::filesystem;
using namespace vt;

namespace {

// Handles into the picture scene, whose game objects own the components pointed at. They are null
// until BuildPictureScene runs and hold only as long as that scene stays loaded.
struct Shot {
  Camera* camera = nullptr;
  skintool::TankParts tank;
};

void BuildPictureScene(Scene& s, Shot& shot) {
  GameObject& cam = s.Create("camera");
  shot.camera = &cam.Add<Camera>();
  shot.camera->fieldOfView = 60;
  cam.SetLocalPosition({1.6f, 3.0f, 3.6f});
  // The view direction is worked out from the camera's position, so the position has to be set
  // first. The target lies 0.55 above the origin.
  cam.SetRotation(LookRotation(glm::vec3(0, 0.55f, 0) - cam.localPosition()));
  GameObject& sun = s.Create("sun");
  auto& light = sun.Add<Light>();
  light.shadows = false;
  sun.SetLocalEuler({50, 200, 0});
  GameObject& tank = s.Create("tank");
  tank.SetLocalEuler({0, -70, 0});
  shot.tank = skintool::BuildTank(s, tank);
}

// Draws one frame over the given colour and reads it back. Alpha compares two such frames pixel by
// pixel, so between a black and a white call nothing but the background may change: no new
// material, no movement, no resize.
RgbImage Render(Desktop& desktop, Shot& shot, Color background) {
  shot.camera->clearColor = background;
  desktop.Step(1.0 / 60);
  return desktop.renderer()->Capture();
}

struct Square {
  int x0, y0, side;
};

// Index i is the offset of a pixel's first byte in rgb, not a pixel number. An opaque pixel looks
// the same in both renders, so the difference is 0 and alpha 1; bare background goes from 0 to 255
// in all three channels, so alpha is 0. An edge pixel of 100 over black and 227 over white in each
// channel gives 1 - 127/255, about 0.5.
float Alpha(const RgbImage& black, const RgbImage& white, size_t i) {
  float diff = 0;
  for (int c = 0; c < 3; ++c) diff += (white.rgb[i + c] - black.rgb[i + c]) / 255.0f;
  return std::clamp(1 - diff / 3, 0.0f, 1.0f);
}

// The smallest square around what is not background, with a margin, inside the image.
Square AroundSubject(const RgbImage& black, const RgbImage& white) {
  // The bounds start inside out, so the first subject pixel sets all four; x1 still at -1 after
  // the scan means there was none.
  int x0 = black.width, y0 = black.height, x1 = -1, y1 = -1;
  for (int y = 0; y < black.height; ++y)
    for (int x = 0; x < black.width; ++x)
      if (Alpha(black, white, (static_cast<size_t>(y) * black.width + x) * 3) > 0.02f)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0) return {0, 0, std::min(black.width, black.height)};
  // A subject 600 wide and 400 high gives a side of 648. The cap that follows keeps the clamps'
  // upper limits from going negative; near an edge the square slides inward instead of shrinking.
  int side = static_cast<int>(std::max(x1 - x0 + 1, y1 - y0 + 1) * 1.08f);
  side = std::min({side, black.width, black.height});
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  return {std::clamp(cx - side / 2, 0, black.width - side), std::clamp(cy - side / 2, 0, black.height - side), side};
}

// A square of the two renders (the centre one by default), matted, box-filtered down to `size`.
std::vector<unsigned char> Matte(const RgbImage& black, const RgbImage& white, int size, std::optional<Square> from = {}) {
  const Square sq = from.value_or(Square{(black.width - std::min(black.width, black.height)) / 2,
                                         (black.height - std::min(black.width, black.height)) / 2,
                                         std::min(black.width, black.height)});
  const int side = sq.side, x0 = sq.x0, y0 = sq.y0;
  std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      // Neighbouring boxes share their border values, so every source pixel of the square lands in
      // exactly one box even when side is no multiple of size: with 1000 and 256, column 0
      // averages source columns 0 to 2 and column 1 takes 3 to 6.
      for (int sy = y * side / size; sy < (y + 1) * side / size; ++sy)
        for (int sx = x * side / size; sx < (x + 1) * side / size; ++sx) {
          const size_t i = (static_cast<size_t>(y0 + sy) * black.width + (x0 + sx)) * 3;
          const float a = Alpha(black, white, i);
          for (int c = 0; c < 3; ++c) acc[c] += black.rgb[i + c] / 255.0f;  // premultiplied by a
          acc[3] += a;
          ++n;
        }
      unsigned char* px = &out[(static_cast<size_t>(y) * size + x) * 4];
      // The render over black already holds colour times alpha, so the sums are averaged first and
      // divided by alpha last, giving the straight colour PNG stores. One opaque red pixel and one
      // empty one average to red 0.5 and alpha 0.5, which comes out as full red at half opacity,
      // not dark red. Below about 1/255 alpha the colour is written as black, avoiding a division
      // by almost nothing.
      const float a = acc[3] / n;
      for (int c = 0; c < 3; ++c)
        px[c] = static_cast<unsigned char>(std::lround(a > 0.004f ? std::min(1.0f, acc[c] / n / a) * 255 : 0));
      px[3] = static_cast<unsigned char>(std::lround(a * 255));
    }
  return out;
}

bool WriteRgba(const fs::path& path, const std::vector<unsigned char>& rgba, int size) {
  if (stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) return true;
  std::cerr << "vt_skin_pictures: cannot write " << path << "\n";
  return false;
}

// Needs a built scene, as the hull and turret pointers are null before. TankParts has no entry for
// the dome, so it is found by the name BuildTank gave it.
void Dress(Shot& shot, const Skin& skin) {
  shot.tank.hull->material = skin.mat_Bottom;
  shot.tank.turret->material = skin.mat_Top;
  for (auto& part : Engine::Get().scene()->All<MeshRenderer>())
    if (part->gameObject().name == "dome") part->material = skin.mat_Top;
}

// The sizes desktops ask the hicolor theme for.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders the shop pictures of every skin and writes the skins' pattern textures."};
  std::string assets = AssetsDir();
  int size = 256;
  app.add_option("--assets", assets, "the assets folder to read skins from and write pictures into");
  app.add_option("--size", size, "picture width and height in pixels")->check(CLI::Range(32, 512));
  bool icons = false;
  app.add_flag("--icons", icons, "write the application icons (16 to 512 px) into assets/icons/ instead");
  CLI11_PARSE(app, argc, argv);

  if (!icons) fs::create_directories(fs::path(assets) / "textures");
  if (!icons) fs::create_directories(fs::path(assets) / "sprites" / "skins");
  // With --icons the list is empty and no texture is written. Otherwise the textures go out before
  // any skin is rendered, since the skins' materials refer to them.
  for (const auto& p : icons ? std::vector<skintool::Pattern>{} : skintool::MakePatterns()) {
    const fs::path file = fs::path(assets) / "textures" / (p.name + ".png");
    if (!stbi_write_png(file.c_str(), p.size, p.size, 3, p.rgb.data(), p.size * 3)) {
      std::cerr << "vt_skin_pictures: cannot write " << file << "\n";
      return 1;
    }
  }

  // LoadSkins takes no path, so the folder from --assets reaches it through the environment, which
  // must be set before the call.
  setenv("VT_ASSETS_DIR", assets.c_str(), 1);
  const std::vector<Skin> skins = LoadSkins();
  if (skins.empty()) {
    std::cerr << "vt_skin_pictures: no skins under " << assets << "/skins\n";
    return 1;
  }

  Desktop desktop;
  DesktopOptions options;
  options.title = "Vortank skin pictures";
  if (icons) options.width = 1152, options.height = 2048;  // the game's shape, so no bars
  std::string error;
  if (!desktop.Open(options, error)) {
    std::cerr << "vt_skin_pictures: " << error << " (run it under xvfb-run on a machine without a display)\n";
    return 1;
  }
  Shot shot;
  Engine::Get().RegisterScene("pictures", [&shot](Scene& s) { BuildPictureScene(s, shot); });
  Engine::Get().LoadScene("pictures");

  if (icons) {
    Dress(shot, skins.front());
    Render(desktop, shot, {0, 0, 0, 1});
    const RgbImage black = Render(desktop, shot, {0, 0, 0, 1});
    const RgbImage white = Render(desktop, shot, {1, 1, 1, 1});
    desktop.Close();
    const Square tank = AroundSubject(black, white);
    // Matte only averages downward: the 512 px icon needs at least one source pixel for each of
    // its own, or some boxes would be empty and leave nothing to divide by.
    if (tank.side < 512) {
      std::cerr << "vt_skin_pictures: the tank is " << tank.side << " px across in a " << black.width << "x"
                << black.height << " window; the icons need 512 (a larger Xvfb screen: -screen 0 2400x2400x24)\n";
      return 1;
    }
    fs::create_directories(fs::path(assets) / "icons");
    for (int s : kIconSizes)
      if (!WriteRgba(fs::path(assets) / "icons" / ("vortank-" + std::to_string(s) + ".png"),
                     Matte(black, white, s, tank), s))
        return 1;
    std::cout << "vt_skin_pictures: " << std::size(kIconSizes) << " icons in " << assets << "/icons\n";
    return 0;
  }

  int written = 0;
  for (const Skin& skin : skins) {
    Dress(shot, skin);
    Render(desktop, shot, {0, 0, 0, 1});  // the first frame of a material may still load its texture
    const RgbImage black = Render(desktop, shot, {0, 0, 0, 1});
    const RgbImage white = Render(desktop, shot, {1, 1, 1, 1});
    // An image name may contain folders, hence creating the parent of each file.
    const fs::path file = fs::path(assets) / "sprites" / (skin.image + ".png");
    fs::create_directories(file.parent_path());
    if (!WriteRgba(file, Matte(black, white, size), size)) return 1;
    ++written;
  }
  desktop.Close();
  std::cout << "vt_skin_pictures: " << written << " pictures in " << assets << "/sprites, "
            << skintool::MakePatterns().size() << " patterns in " << assets << "/textures\n";
  return 0;
}
