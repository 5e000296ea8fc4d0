#pragma once
// One decorative coin of the end panel: it scatters to a random point near where it
// appeared, then flies to the coin counter and is destroyed there. Money is paid elsewhere.
#include "platform/engine/component.h"

namespace vt {

class CoinUi : public Component {
  VT_COMPONENT(CoinUi)
 public:
  float distance = 150;
  float velocity = 6;
  float distanceControlStart = 20;
  float distanceControlEnd = 40;

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  glm::vec3 target{0};
  int index = 0;
  float distanceControlCurrent = 0;
};

}  // namespace vt
