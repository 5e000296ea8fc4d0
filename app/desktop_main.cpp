#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/sdl_audio.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"
#include "platform/render/capture.h"
#include "platform/services/ads.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"
#include "platform/services/review.h"
#include "platform/services/share.h"

namespace vt {
namespace {

// Developer aid for looking at the game on machines without a screen:
// VT_SCREENSHOTS="2.5:/tmp/a.png,8:/tmp/b.png" writes the displayed frame at those game
// times, and VT_QUIT_AT=9 ends the run.
struct Shot {
  double at;
  std::string path;
};

std::vector<Shot> ParseShots(const char* spec) {
  std::vector<Shot> out;
  if (!spec) return out;
  std::stringstream ss(spec);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto colon = item.find(':');
    if (colon == std::string::npos) continue;
    try {
      out.push_back({std::stod(item.substr(0, colon)), item.substr(colon + 1)});
    } catch (...) {
      Logf("screenshots: cannot read \"{}\" in VT_SCREENSHOTS", item);
    }
  }
  return out;
}

void InstallScreenshots() {
  auto shots = std::make_shared<std::vector<Shot>>(ParseShots(std::getenv("VT_SCREENSHOTS")));
  if (shots->empty()) return;
  auto inner = Engine::Get().render;
  Engine::Get().render = [inner, shots](Scene& s) {
    if (inner) inner(s);
    const double now = Engine::Get().time().time;
    for (auto it = shots->begin(); it != shots->end();) {
      if (now + 1e-9 < it->at) {
        ++it;
        continue;
      }
      if (WritePng(it->path, CaptureScreen())) Logf("screenshots: wrote {}", it->path);
      it = shots->erase(it);
    }
  };
}

}  // namespace

int RunDesktop() {
  Desktop desktop;
  DesktopOptions options;
  options.stateDir = TheFolders().state;
  std::string error;
  if (!desktop.Open(options, error)) {
    std::cerr << "vortank: " << error << "\n  the log is " << TheFolders().state << "/vortank.log\n";
    return 1;
  }
  OpenAudioDevice();
  SetAds(std::make_unique<DesktopAds>());
  SetSharing(std::make_unique<DesktopShare>());
  SetReview(std::make_unique<DesktopReview>());
  // Away from the window the game pauses (the desktop does that), falls silent and saves.
  desktop.onBackground = [](bool away) {
    SetAudioPaused(away);
    if (away) Prefs().Checkpoint();
  };
  InstallScreenshots();
  double quitAt = -1;
  if (const char* q = std::getenv("VT_QUIT_AT")) quitAt = std::atof(q);
  Engine::Get().LoadScene("boot");
  desktop.Run([quitAt] { return quitAt < 0 || Engine::Get().time().time < quitAt; });
  Engine::Get().UnloadScene();
  CloseAudioDevice();
  desktop.Close();
  return 0;
}

}  // namespace vt
