#pragma once
// The pictures of the skins: the duel's own tank model (app/scenes/tank_model.h) in a
// scene of its own, lit from the front, drawn through the game's renderer over black and
// over white. Where the two renders differ the pixel is see-through by that much, which
// also keeps the multisampled edges soft.
#include <string>
#include <vector>

#include "app/scenes/tank_model.h"
#include "platform/render/capture.h"

namespace vt {
class Camera;
class Desktop;
struct Skin;
}  // namespace vt

namespace vt::skintool {

struct PictureScene {
  Camera* camera = nullptr;
  TankModel tank;
};

// The window the pictures are drawn in, on low quality whatever the machine's GPU, so a
// picture drawn anywhere matches the committed one. `large` for the icons: the game's
// shape at 1152 x 2048, so the tank is over 512 pixels across.
bool OpenPictureWindow(Desktop& desktop, bool large, std::string& error);

// The camera, the sun and the tank, under "tank".
void BuildPictureScene(Scene& s, PictureScene& shot);

struct Rgba {
  int size = 0;
  std::vector<unsigned char> pixels;  // size x size, 4 bytes a pixel, rows top to bottom
};

// The two renders of the tank dressed in `skin`.
struct Renders {
  RgbImage black, white;
};
Renders Render(Desktop& desktop, PictureScene& shot, const Skin& skin);

// The smallest square round the tank with a margin, in pixels of the renders.
int SubjectSide(const Renders& r);
// A picture or an icon: that square, matted, box-filtered down to `size`.
Rgba Picture(const Renders& r, int size);

}  // namespace vt::skintool
