#pragma once
// The skin catalogue: every skin record, sorted by orderId, and the ownership questions.
// A skin is owned when the preference store holds a key equal to its id, whatever value.
#include <string>
#include <vector>

#include "menus/Skin.h"
#include "platform/engine/component.h"

namespace vt {

class SkinsManager : public Component {
  VT_COMPONENT(SkinsManager)
 public:
  static Handle<SkinsManager> instance;

  std::vector<Skin> skins;

  // The catalogue itself, in orderId order.
  std::vector<Skin>& GetAllSkins() { return skins; }
  // Video skins the player does not own yet, in catalogue order.
  std::vector<Skin> GetSkinsVideoAvailable();
  void UnlockSkin(std::string _id);
  bool CheckIfUnlocked(std::string _id);

  // Registers, loads and sorts. Runs before the screen controller's creation step, whose
  // first-run block unlocks the equipped skin through this catalogue.
  void OnCreate() override;
  void Describe(Fields& f) override;

  // The load-and-sort step on its own, for tests that bring their own records.
  void SetCatalogue(std::vector<Skin> records);
};

}  // namespace vt
