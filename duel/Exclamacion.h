#pragma once
// An attention mark that pulses: it shrinks to `minSize` and grows back, each way taking
// `time` seconds, for as long as its object lives.
#include "platform/engine/component.h"

namespace vt {

class Exclamacion : public Component {
  VT_COMPONENT(Exclamacion)
 public:
  float time = 0.25f;
  float minSize = 0.95f;

  void OnStart() override;
  void Describe(Fields& f) override;
};

}  // namespace vt
