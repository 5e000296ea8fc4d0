// Renders the duel-like scene in a window and writes what it shows to a PNG:
//   render_demo [out.png] [width height [quality]]   (quality: auto, low, high)
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "bench/render/demo_scene.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/render/capture.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "render_demo.png";
  const int w = argc > 3 ? std::atoi(argv[2]) : 540, h = argc > 3 ? std::atoi(argv[3]) : 960;
  if (argc > 4) vt::MutableSettings().quality = argv[4];
  vt::Desktop desktop;
  std::string error;
  vt::DesktopOptions options;
  options.width = w;
  options.height = h;
  if (!desktop.Open(options, error)) return 1;
  SDL_SetWindowSize(desktop.window(), w, h);
  vt::Engine::Get().RegisterScene("demo", vt::bench::BuildDuelLikeScene);
  vt::Engine::Get().LoadScene("demo");
  for (int i = 0; i < 20; ++i) desktop.Step(1.0 / 60.0);
  const bool ok = vt::WritePng(out, vt::CaptureScreen());
  desktop.Close();
  return ok ? 0 : 1;
}
