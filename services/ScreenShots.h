#pragma once
// Developer tool: the space key captures the screen as "Captura-N.png", N from 0 again
// with every scene load. Built only with VT_DEV_TOOLS.
#include "platform/engine/component.h"

namespace vt {

class ScreenShots : public Component {
  VT_COMPONENT(ScreenShots)
 public:
  void OnFrame() override;
  void Describe(Fields& f) override { f("index", index); }

 private:
  int32_t index = 0;
};

}  // namespace vt
