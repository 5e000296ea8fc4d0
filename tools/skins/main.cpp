// vt_skin_pictures: renders every skin of assets/skins/ on the duel's tank model through
// the game's own renderer (an SDL window; under Xvfb on a machine without a display) and
// writes the shop pictures assets/sprites/skins/<id>.png with a transparent background,
// plus the pattern textures assets/textures/skin_*.png the skins refer to. With --icons
// it renders the first skin's tank once, large, and writes the application icons
// assets/icons/vortank-<size>.png instead.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "menus/Skin.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tools/skins/patterns.h"
#include "tools/skins/pictures.h"

namespace fs = std::filesystem;
using namespace vt;

namespace {

// Turns the skins of an assets folder into PNG files, either one shop picture for each skin or a
// set of icons from the first. Pattern textures are written before the skins load and the scene is
// built, so the renderer can find them on disk. Each render is then reduced to a square picture
// and written with four bytes a pixel. A write that fails ends the run with code 1 and leaves the
// files already written in place.
bool WriteRgba(const fs::path& path, const skintool::Rgba& picture) {
  const int n = picture.size;
  if (stbi_write_png(path.c_str(), n, n, 4, picture.pixels.data(), n * 4)) return true;
  std::cerr << "vt_skin_pictures: cannot write " << path << "\n";
  return false;
}

// The sizes desktops ask the hicolor theme for.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders the shop pictures of every skin and writes the skins' pattern textures."};
  std::string assets = AssetsDir();
  int size = 256;
  app.add_option("--assets", assets, "the assets folder to read skins from and write pictures into");
  // Has no effect with --icons, which uses its own list of sizes.
  app.add_option("--size", size, "picture width and height in pixels")->check(CLI::Range(32, 512));
  bool icons = false;
  app.add_flag("--icons", icons, "write the application icons (16 to 512 px) into assets/icons/ instead");
  // Returns from main on a bad option or on --help, before a folder is made or a file written.
  CLI11_PARSE(app, argc, argv);

  if (!icons) fs::create_directories(fs::path(assets) / "textures");
  if (!icons) fs::create_directories(fs::path(assets) / "sprites" / "skins");
  // With --icons the list is empty, so the textures are left as they are.
  for (const auto& p : icons ? std::vector<skintool::Pattern>{} : skintool::MakePatterns()) {
    const fs::path file = fs::path(assets) / "textures" / (p.name + ".png");
    if (!stbi_write_png(file.c_str(), p.size, p.size, 3, p.rgb.data(), p.size * 3)) {
      std::cerr << "vt_skin_pictures: cannot write " << file << "\n";
      return 1;
    }
  }

  // LoadSkins takes no path, so the chosen folder reaches it through the environment. It has to be
  // set first, and the 1 replaces a value already there.
  setenv("VT_ASSETS_DIR", assets.c_str(), 1);
  const std::vector<Skin> skins = LoadSkins();
  // The icon branch calls front(), which is undefined on an empty list.
  if (skins.empty()) {
    std::cerr << "vt_skin_pictures: no skins under " << assets << "/skins\n";
    return 1;
  }

  Desktop desktop;
  std::string error;
  if (!skintool::OpenPictureWindow(desktop, icons, error)) {
    std::cerr << "vt_skin_pictures: " << error << " (run it under xvfb-run on a machine without a display)\n";
    return 1;
  }
  skintool::PictureScene shot;
  // The lambda fills shot by reference when the scene loads, so shot must outlive the scene and
  // loading must come before the first render.
  Engine::Get().RegisterScene("pictures", [&shot](Scene& s) { skintool::BuildPictureScene(s, shot); });
  Engine::Get().LoadScene("pictures");

  if (icons) {
    const skintool::Renders renders = skintool::Render(desktop, shot, skins.front());
    desktop.Close();
    // The largest icon is 512 pixels, so a smaller tank would have to be enlarged: 500 is refused,
    // 512 passes. The check comes before the first icon is written.
    if (const int side = skintool::SubjectSide(renders); side < 512) {
      std::cerr << "vt_skin_pictures: the tank is " << side << " px across in a " << renders.black.width << "x"
                << renders.black.height << " window; the icons need 512 (a larger Xvfb screen: -screen 0 2400x2400x24)\n";
      return 1;
    }
    fs::create_directories(fs::path(assets) / "icons");
    for (int s : kIconSizes)
      if (!WriteRgba(fs::path(assets) / "icons" / ("vortank-" + std::to_string(s) + ".png"), skintool::Picture(renders, s)))
        return 1;
    std::cout << "vt_skin_pictures: " << std::size(kIconSizes) << " icons in " << assets << "/icons\n";
    return 0;
  }

  int written = 0;
  for (const Skin& skin : skins) {
    const skintool::Renders renders = skintool::Render(desktop, shot, skin);
    const fs::path file = fs::path(assets) / "sprites" / (skin.image + ".png");
    // The image name may hold a folder of its own: "skins/royal" gives sprites/skins/royal.png,
    // and the parent has to exist before the write.
    fs::create_directories(file.parent_path());
    if (!WriteRgba(file, skintool::Picture(renders, size))) return 1;
    ++written;
  }
  desktop.Close();
  std::cout << "vt_skin_pictures: " << written << " pictures in " << assets << "/sprites, "
            << skintool::MakePatterns().size() << " patterns in " << assets << "/textures\n";
  return 0;
}
