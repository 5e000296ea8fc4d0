#pragma once
// Dresses the opponent's tank in a skin of the catalogue; given "" it picks one at random.
#include <string>

#include "platform/engine/component.h"

namespace vt {

class SkinManagerEnemy : public Component {
  VT_COMPONENT(SkinManagerEnemy)
 public:
  void SetSkin(std::string _id);

  void Describe(Fields& f) override;

 private:
  std::string appliedSkin;
};

}  // namespace vt
