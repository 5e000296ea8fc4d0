#pragma once
// Dresses the player's tank: the equipped skin (`currentSkin`) at creation, a shop or
// gift preview for the moment, or a new equipped skin.
#include <string>
#include <vector>

#include "menus/Skin.h"
#include "platform/engine/component.h"
#include "platform/engine/render_components.h"

namespace vt {

class SkinManagerPlayer : public Component {
  VT_COMPONENT(SkinManagerPlayer)
 public:
  static Handle<SkinManagerPlayer> instance;

  Handle<MeshRenderer> mesh_Base;
  Handle<MeshRenderer> mesh_Torreta;
  std::vector<Skin> skins;  // its own copy, in load order

  void ChangeSkinTemporary(const Skin& _skin);
  void SetSkin(const Skin& _skin);
  // Applies the stored `currentSkin`. One that names no skin is a log line, and "base" is
  // stored and worn instead, so the profile's start-up step never marks a stray key owned.
  void SetCurrentSkin();
  // The first record of its own array with that id, or null.
  const Skin* GetSkinById(const std::string& _id) const;

  // Stores "base" when no skin is equipped, loads the records, wears the equipped one.
  // Runs before the screen controller's creation step.
  void OnCreate() override;
  void Describe(Fields& f) override;

 private:
  // Scenario and developer entry: equip by id.
  void SetSkinById(std::string _id);
};

}  // namespace vt
