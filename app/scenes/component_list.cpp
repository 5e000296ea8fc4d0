// The component types of the game's scenes, for the type registry.
#include "app/scenes/scenes.h"
#include "app/scenes/splash.h"
#include "core/CanvasController.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "core/boot/LoadNextScene.h"
#include "duel/Bala.h"
#include "duel/CloudManager.h"
#include "duel/DanoTextFloating.h"
#include "duel/Exclamacion.h"
#include "duel/FollowPlayer.h"
#include "duel/LifeBar.h"
#include "duel/MapManager.h"
#include "duel/Rotation.h"
#include "duel/Shield.h"
#include "duel/SuperFollow.h"
#include "duel/Tank.h"
#include "duel/TankEnemy.h"
#include "duel/TankMovement.h"
#include "duel/TextureMover.h"
#include "menus/CoinUi.h"
#include "menus/PanelEnd.h"
#include "menus/PanelGift.h"
#include "menus/PanelMatch.h"
#include "menus/PanelOptions.h"
#include "menus/PanelRanking.h"
#include "menus/PanelShop.h"
#include "menus/PanelStart.h"
#include "menus/PlayerRanking.h"
#include "menus/SkinManagerEnemy.h"
#include "menus/SkinManagerPlayer.h"
#include "menus/SkinUi.h"
#include "menus/SkinsManager.h"
#include "menus/powerButton.h"
#include "platform/audio/audio.h"
#include "platform/engine/component_types.h"
#include "platform/engine/render_components.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics.h"
#include "services/AdManager.h"

namespace vt {

// The types are template arguments, fixed at compile time, so a new component has to be named here
// by hand and its header included above. Each call takes any number of types; the split into
// several calls only groups them.
void RegisterGameComponents() {
  // This group serves both scenes: LoadNextScene and SplashAnimation share the boot scene's "boot"
  // object, while the other three are added in the game scene.
  RegisterComponentTypes<CanvasController, GameManager, SoundManager, LoadNextScene, SplashAnimation>();
  // TankEnemy needs its own entry beside Tank: the opponent's object gets a TankEnemy in place of
  // a plain Tank, even though the game scene then handles it through a Tank reference.
  RegisterComponentTypes<Tank, TankEnemy, TankMovement, LifeBar, Bala, DañoTextFloating, Shield, MapManager,
                         CloudManager, Exclamacion, FollowPlayer, Rotation, SuperFollow, TextureMover>();
  RegisterComponentTypes<PanelStart, powerButton, PanelMatch, PanelEnd, CoinUi, SkinsManager, SkinManagerPlayer,
                         SkinManagerEnemy, PanelShop, SkinUi, PanelGift, PanelRanking, PlayerRanking, PanelOptions>();
  RegisterComponentTypes<AdManager>();
  // The engine's own components are listed explicitly too, just like the game's.
  RegisterComponentTypes<Camera, Light, MeshRenderer, SpriteRenderer, ParticleSystem, Canvas, Text, Image, Slider,
                         Button, AudioSource, Collider, Rigidbody>();
}

}  // namespace vt
