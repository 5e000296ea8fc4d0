// vt_skin_pictures: renders every skin of assets/skins/ on the tank model through the
// game's own renderer (an SDL window; under Xvfb on a machine without a display) and
// writes the shop pictures assets/sprites/skins/<id>.png with a transparent background,
// plus the pattern textures assets/textures/skin_*.png the skins refer to.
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

struct Shot {
  Camera* camera = nullptr;
  skintool::TankParts tank;
};

void BuildPictureScene(Scene& s, Shot& shot) {
  GameObject& cam = s.Create("camera");
  shot.camera = &cam.Add<Camera>();
  shot.camera->fieldOfView = 60;
  cam.localPosition = {1.6f, 3.0f, 3.6f};
  cam.SetRotation(LookRotation(glm::vec3(0, 0.55f, 0) - cam.localPosition));
  GameObject& sun = s.Create("sun");
  auto& light = sun.Add<Light>();
  light.shadows = false;
  sun.SetLocalEuler({50, 200, 0});
  GameObject& tank = s.Create("tank");
  tank.SetLocalEuler({0, -70, 0});
  shot.tank = skintool::BuildTank(s, tank);
}

RgbImage Render(Desktop& desktop, Shot& shot, Color background) {
  shot.camera->clearColor = background;
  desktop.Step(1.0 / 60);
  return desktop.renderer()->Capture();
}

// The centre square of the two renders, matted, box-filtered down to `size`.
std::vector<unsigned char> Matte(const RgbImage& black, const RgbImage& white, int size) {
  const int side = std::min(black.width, black.height);
  const int x0 = (black.width - side) / 2, y0 = (black.height - side) / 2;
  std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      for (int sy = y * side / size; sy < (y + 1) * side / size; ++sy)
        for (int sx = x * side / size; sx < (x + 1) * side / size; ++sx) {
          const size_t i = (static_cast<size_t>(y0 + sy) * black.width + (x0 + sx)) * 3;
          float diff = 0;
          for (int c = 0; c < 3; ++c) diff += (white.rgb[i + c] - black.rgb[i + c]) / 255.0f;
          const float a = std::clamp(1 - diff / 3, 0.0f, 1.0f);
          for (int c = 0; c < 3; ++c) acc[c] += black.rgb[i + c] / 255.0f;  // premultiplied by a
          acc[3] += a;
          ++n;
        }
      unsigned char* px = &out[(static_cast<size_t>(y) * size + x) * 4];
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders the shop pictures of every skin and writes the skins' pattern textures."};
  std::string assets = AssetsDir();
  int size = 256;
  app.add_option("--assets", assets, "the assets folder to read skins from and write pictures into");
  app.add_option("--size", size, "picture width and height in pixels")->check(CLI::Range(32, 512));
  CLI11_PARSE(app, argc, argv);

  fs::create_directories(fs::path(assets) / "textures");
  fs::create_directories(fs::path(assets) / "sprites" / "skins");
  for (const auto& p : skintool::MakePatterns()) {
    const fs::path file = fs::path(assets) / "textures" / (p.name + ".png");
    if (!stbi_write_png(file.c_str(), p.size, p.size, 3, p.rgb.data(), p.size * 3)) {
      std::cerr << "vt_skin_pictures: cannot write " << file << "\n";
      return 1;
    }
  }

  setenv("VT_ASSETS_DIR", assets.c_str(), 1);
  const std::vector<Skin> skins = LoadSkins();
  if (skins.empty()) {
    std::cerr << "vt_skin_pictures: no skins under " << assets << "/skins\n";
    return 1;
  }

  Desktop desktop;
  DesktopOptions options;
  options.title = "Vortank skin pictures";
  std::string error;
  if (!desktop.Open(options, error)) {
    std::cerr << "vt_skin_pictures: " << error << " (run it under xvfb-run on a machine without a display)\n";
    return 1;
  }
  Shot shot;
  Engine::Get().RegisterScene("pictures", [&shot](Scene& s) { BuildPictureScene(s, shot); });
  Engine::Get().LoadScene("pictures");

  int written = 0;
  for (const Skin& skin : skins) {
    shot.tank.hull->material = skin.mat_Bottom;
    shot.tank.turret->material = skin.mat_Top;
    for (auto& part : Engine::Get().scene()->All<MeshRenderer>())
      if (part->gameObject().name == "dome") part->material = skin.mat_Top;
    Render(desktop, shot, {0, 0, 0, 1});  // the first frame of a material may still load its texture
    const RgbImage black = Render(desktop, shot, {0, 0, 0, 1});
    const RgbImage white = Render(desktop, shot, {1, 1, 1, 1});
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
