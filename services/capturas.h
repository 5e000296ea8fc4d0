#pragma once
// Developer tool: one capture when its object starts, "fotoSkin-N.png" with N counted
// across launches in the preference key "screenshot". Built only with VT_DEV_TOOLS.
#include "platform/engine/component.h"

namespace vt {

class capturas : public Component {
  VT_COMPONENT(capturas)
 public:
  void OnStart() override;
};

}  // namespace vt
