/*
 * Prepares global services, a player profile and a scene for tests of the shop, gift and ranking
 * panels. SetUp installs a scripted HTTP client and hooks both its polling and the pointer
 * dispatch into the engine, so requests and presses move on as frames run. A test can then change
 * the profile or script answers before Start, which rebuilds the scene from the current
 * preferences and runs one frame. Because the engine outlives the test, TearDown takes the hooks
 * out again after unloading the scene.
 */
#pragma once
// A small game scene: the catalogue, the player's tank dressing, the screen controller, the
// sound service and the three panels built by their own builders, with a scripted HTTP
// client and the engine's pointer dispatch.
#include <gtest/gtest.h>

#include <cmath>

#include "app/scenario/headless_services.h"
#include "app/scenes/panels.h"
#include "core/CanvasController.h"
#include "core/SoundManager.h"
#include "menus/PanelGift.h"
#include "menus/PanelRanking.h"
#include "menus/PanelShop.h"
#include "menus/PlayerRanking.h"
#include "menus/SkinManagerPlayer.h"
#include "menus/SkinsManager.h"
#include "menus/SkinUi.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/http/scripted_http.h"
#include "platform/prefs/prefs.h"

namespace vt::test {

class ShopScene : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    TheRecorder().Clear();
    Rng().Seed(1);
    TheInput().Clear();
    auto http = MakeGameHttp();
    // Taken before ownership moves into SetHttp; tests use it to script answers until TearDown
    // replaces the client.
    http_ = http.get();
    SetHttp(std::move(http));
    Engine& e = Engine::Get();
    e.pollers = {[](double t) { Http().Poll(t); }};
    // The scene is looked up on each call rather than captured, because Start replaces it, and
    // there may be none loaded.
    e.uiDispatch = [] {
      if (Scene* s = Engine::Get().scene()) DispatchUiPointer(*s, ScreenSize());
    };
    FreshProfile();
  }
  // A new store holding a profile past its first start, with no gift due.
  static void FreshProfile() {
    // Replacing the store also drops skins bought, flags set and names written before, so tests
    // that loop over cases call this between them.
    SetPrefs(MakeMemoryStore());
    Prefs().SetInt("playerLevel", 1);
    Prefs().SetInt("gamesPlayed", 3);
    Prefs().SetInt("freeSkin", 9);
  }
  void TearDown() override {
    Engine& e = Engine::Get();
    e.UnloadScene();
    // Both hooks live in the engine singleton and would carry over into whatever test runs next.
    e.pollers.clear();
    e.uiDispatch = nullptr;
    TheInput().Clear();
    // Swaps in a client with no scripted answers. The old one is destroyed with this, so http_
    // must not be used until the next SetUp.
    SetHttp(std::make_unique<ScriptedHttp>());
  }

  void Start() {
    Engine& e = Engine::Get();
    // Tests with several cases call Start repeatedly; dropping the old scene first makes every
    // panel start from its initial state, while the preferences carry over.
    e.UnloadScene();
    e.SetFixedFrames(true);
    // Fixed frames and a reset clock make a count of frames stand for the same stretch of time in
    // each run.
    e.ResetTime();
    e.RegisterScene("game", [](Scene& s) {
      s.Create("skinsManager").Add<SkinsManager>();
      GameObject& you = s.Create("tankYou");
      auto& hull = s.Create("hull", &you).Add<MeshRenderer>();
      auto& top = s.Create("top", &you).Add<MeshRenderer>();
      auto& smp = you.Add<SkinManagerPlayer>();
      // The tank's dressing works on these two renderers, so both are created and linked here in
      // place of a full tank.
      smp.mesh_Base = Handle<MeshRenderer>(hull);
      smp.mesh_Torreta = Handle<MeshRenderer>(top);
      GameObject& canvas = s.Create("canvas");
      canvas.Add<Canvas>();
      auto& cc = s.Create("canvasController").Add<CanvasController>();
      cc.money = Handle<Text>(s.Create("money", &canvas).Add<Text>());
      s.Create("soundManager").Add<SoundManager>();
      cc.panelShop = Handle<GameObject>(BuildPanelShop(s, canvas));
      cc.panelGift = Handle<GameObject>(BuildPanelGift(s, canvas));
      cc.panelRanking = Handle<GameObject>(BuildPanelRanking(s, canvas));
    });
    e.LoadScene("game");
    e.Frame();
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame();
  }
  // Until the buttons that just appeared take presses.
  static void Settle() { Frames(static_cast<int>(std::lround(kSettleSeconds * 60))); }
  static int Cues(const std::string& cue) {
    int n = 0;
    for (auto& c : TheRecorder().cues) n += c.cue == cue;
    return n;
  }
  // Returns the first component of the type in the loaded scene. Call it after Start, and fetch it
  // again after another Start, since the old objects are gone by then.
  template <class T>
  static T& One() {
    auto all = Engine::Get().scene()->All<T>();
    EXPECT_FALSE(all.empty()) << "no " << T::kTypeName;
    return *all.front();
  }
  // The cells come in the same order as the catalogue's skins, so an index here can be matched
  // with an index there.
  static std::vector<SkinUi*> Cells() { return Engine::Get().scene()->All<SkinUi>(); }

  // Points into the installed client and does not own it.
  ScriptedHttp* http_ = nullptr;
};

}  // namespace vt::test
