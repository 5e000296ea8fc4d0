/*
 * Resets the global services for a test and builds a menu scene on demand. SetUp installs a new
 * preference store and a new ads service and clears the log and the recorder; the test may then
 * write preferences, and Start builds the scene from them and runs one frame. After that a test
 * moves time on with Frames or Seconds, calls the panels through their static instances, and reads
 * the outcome from the preferences, the panels and the recorder. The state is global rather than
 * held in the fixture, so SetUp has to come before Start, and TearDown unloads the scene.
 */
#pragma once
// A small game scene: the screen controller, the sound service, the match controller, the
// ads service and the three panels, with a headless ads SDK the test scripts.
#include <gtest/gtest.h>

#include "app/scenes/panels.h"
#include "core/CanvasController.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "menus/PanelEnd.h"
#include "menus/PanelOptions.h"
#include "menus/PanelStart.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/prefs/prefs.h"
#include "platform/services/scripted_ads.h"
#include "services/AdManager.h"

namespace vt::test {

class PanelsScene : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    SetPrefs(MakeMemoryStore());
    TheRecorder().Clear();
    Rng().Seed(1);
    auto ads = std::make_unique<ScriptedAds>();
    // The raw pointer is taken before ownership moves into SetAds, so a test can still script
    // outcomes. It is good as long as this service stays installed; the next SetUp replaces both.
    ads_ = ads.get();
    SetAds(std::move(ads));
  }
  void TearDown() override { Engine::Get().UnloadScene(); }

  // Loads the scene and runs its first frame. Prefs written before apply at creation.
  void Start() {
    Engine& e = Engine::Get();
    // A second Start in one test drops the old scene but keeps the preference store, which is how
    // tests check what survives a restart.
    e.UnloadScene();
    e.SetFixedFrames(true);
    e.ResetTime();
    // Ads() is looked up at each poll, so the poller reaches whichever service is installed at
    // that moment.
    e.pollers = {[](double t) { Ads().Poll(t); }};
    e.RegisterScene("game", [](Scene& s) {
      GameObject& canvas = s.Create("canvas");
      canvas.Add<Canvas>();
      auto& cc = s.Create("canvasController").Add<CanvasController>();
      GameObject& moneyGroup = s.Create("parentMoney", &canvas);
      GameObject& money = s.Create("money", &moneyGroup);
      money.SetLocalPosition({300, 880, 0});
      cc.money = Handle<Text>(money.Add<Text>());
      cc.parentMoney = Handle<GameObject>(moneyGroup);
      s.Create("soundManager").Add<SoundManager>();
      s.Create("gameManager").Add<GameManager>();
      BuildAdManager(s);
      cc.panelStart = Handle<GameObject>(BuildPanelStart(s, canvas));
      cc.panelEnd = Handle<GameObject>(BuildPanelEnd(s, canvas));
      cc.panelOptions = Handle<GameObject>(BuildPanelOptions(s, canvas));
    });
    e.LoadScene("game");
    e.Frame();
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame();
  }
  static void Seconds(double s) {
    Engine& e = Engine::Get();
    const double until = e.time().time + s;
    while (e.time().time < until - 1e-9) e.Frame();
  }

  static int Pref(const std::string& key) { return Prefs().GetInt(key); }
  static PanelStart& Start_() { return *PanelStart::instance; }
  static PanelEnd& End() { return *PanelEnd::instance; }
  static powerButton& Power(TypePower t) {
    for (auto& p : PanelStart::instance->powers)
      if (p->typePower == t) return *p;
    // The failure is recorded without stopping the test, and the first button is returned just so
    // that the reference is valid.
    ADD_FAILURE() << "no button for " << EnumName(t);
    return *PanelStart::instance->powers.front();
  }
  // Reads a component's state through its own description, by field name, so a test can check
  // values it does not reach as members. An unknown name records a failure and gives a null value.
  static Json Field(Component& c, const std::string& name) {
    Fields f;
    c.Describe(f);
    const FieldInfo* info = f.FindField(name);
    if (!info) {
      ADD_FAILURE() << c.TypeName() << " has no field " << name;
      return nullptr;
    }
    return info->dump();
  }
  static int Cues(const std::string& cue) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& c : TheRecorder().cues) n += c.cue == cue;
    return n;
  }
  // An empty placement counts the call for all placements.
  static int AdCalls(const std::string& call, const std::string& placement = "") {
    int n = 0;
    for (auto& a : TheRecorder().ads) n += a.call == call && (placement.empty() || a.placement == placement);
    return n;
  }

  // Not owned here: the installed ads service owns the object.
  ScriptedAds* ads_ = nullptr;
};

}  // namespace vt::test
