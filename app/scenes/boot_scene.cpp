/*
 * Builds the opening screen and registers the scene builders by name. BuildBootScene makes the
 * camera, the canvas and its texts first, because the "boot" object comes last: its
 * SplashAnimation takes handles to the title, badge and subtitle and to the LoadNextScene beside
 * it. RegisterScenes has to run before either scene can be loaded by its name.
 */
#include "app/scenes/scenes.h"
#include "app/scenes/splash.h"
#include "core/boot/LoadNextScene.h"
#include "platform/engine/engine.h"
#include "platform/engine/render_components.h"
#include "platform/engine/strings.h"
#include "platform/engine/ui_kit.h"

namespace vt {

void BuildBootScene(Scene& scene) {
  GameObject& cam = scene.Create("mainCamera");
  cam.Add<Camera>().clearColor = Color::FromBytes(66, 165, 245);

  GameObject& canvas = scene.Create("canvas");
  canvas.Add<Canvas>();
  // The backdrop repeats the camera's clear colour, so no seam shows where the canvas ends.
  ui::Panel(scene, canvas, "backdrop", {0, 0}, {kCanvasWidth, kCanvasHeight}, Color::FromBytes(66, 165, 245), "ui/white");

  GameObject& title = ui::Label(scene, canvas, "title", Tr("boot.title"), {0, 220}, 190, Font::Title, Color{1, 1, 1, 1});
  title.Get<Text>()->size = {1000, 260};
  title.Get<Text>()->gradient = {true, Color::FromBytes(255, 255, 255), Color::FromBytes(255, 255, 255),
                                 Color::FromBytes(255, 213, 79), Color::FromBytes(255, 213, 79)};
  // Wide enough for the longest wording at the largest text scale, shrunk rather than cut.
  GameObject& badge = ui::Panel(scene, canvas, "badge", {0, -60}, {820, 150}, Color::FromBytes(124, 179, 66), "ui/rounded");
  ui::Label(scene, badge, "badgeText", Tr("boot.badge"), {0, 0}, 70, Font::Title, Color{1, 1, 1, 1})
      .Get<Text>()
      ->size = {780, 130};
  GameObject& subtitle =
      ui::Label(scene, canvas, "subtitle", Tr("boot.subtitle"), {0, -300}, 64, Font::Title, Color::FromBytes(255, 241, 118));

  GameObject& boot = scene.Create("boot");
  auto& loader = boot.Add<LoadNextScene>();
  auto& splash = boot.Add<SplashAnimation>();
  splash.title = Handle<GameObject>(title);
  splash.badge = Handle<GameObject>(badge);
  splash.subtitle = Handle<GameObject>(subtitle);
  splash.loader = Handle<LoadNextScene>(loader);
}

void RegisterScenes() {
  RegisterGameComponents();
  // The scenario runner's default bootScene is this same "boot", so a rename has to be made in
  // both places.
  Engine::Get().RegisterScene("boot", BuildBootScene);
  Engine::Get().RegisterScene("game", BuildGameScene);
}

}  // namespace vt
