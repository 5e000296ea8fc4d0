#pragma once
// The game's duel in a real window, for the tests that look at it: the game scene with the
// scripted services, played without drawing from Play to the first moment the player can
// fire, then a shot and a little more.
#include <cstdio>

#include "app/scenes/scenes.h"
#include "app/simulate.h"
#include "core/GameManager.h"
#include "duel/Tank.h"
#include "menus/PanelStart.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"

namespace vt::test {

inline Button* PlayButton(Scene& s) {
  for (Button* b : s.All<Button>())
    if (b->binding() == "PanelStart.Play" && b->gameObject().activeInHierarchy()) return b;
  return nullptr;
}

// Opens the 540 x 960 window and plays into the duel; false (with a line on stderr) when
// the window cannot open or the duel does not begin. The engine draws nothing until the
// caller steps the window again.
inline bool OpenDuel(Desktop& desktop, bool gles, double secondsIntoDuel) {
  InstallHeadlessServices();
  Rng().Seed(7);
  RegisterScenes();
  DesktopOptions options;
  options.width = 540;
  options.height = 960;
  options.gles = gles;
  std::string error;
  if (!desktop.Open(options, error)) {
    std::fprintf(stderr, "cannot open the %s window: %s\n", gles ? "ES" : "GL", error.c_str());
    return false;
  }
  Engine& e = Engine::Get();
  e.SetFixedFrames(true);
  auto draw = e.render;
  e.render = nullptr;
  e.LoadScene("game");
  auto run = [&](double seconds, auto until) {
    for (int f = 0; f < seconds * 60 && !until(); ++f) e.Frame();
  };
  run(5, [&] { return PanelStart::instance && PanelStart::instance->started() && PlayButton(*e.scene()); });
  Button* play = PlayButton(*e.scene());
  if (!play) {
    std::fprintf(stderr, "the start panel's Play button never showed\n");
    return false;
  }
  play->Click();
  GameManager* gm = GameManager::instance.get();
  run(30, [&] { return gm && gm->tankYou && gm->tankYou->CanShot(); });
  if (!gm || !gm->tankYou || !gm->tankYou->CanShot()) {
    std::fprintf(stderr, "the duel never began\n");
    return false;
  }
  TheInput().QueuePointerDown(ScreenSize() * 0.5f);
  TheInput().QueuePointerUp(ScreenSize() * 0.5f);
  run(secondsIntoDuel, [] { return false; });
  e.render = draw;
  return true;
}

}  // namespace vt::test
