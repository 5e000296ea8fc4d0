#pragma once
// Scrolls a material's texture sideways: the offset grows by `velocity` a second without
// bound, and the repeating texture wraps it.
#include "platform/engine/component.h"
#include "platform/engine/render_components.h"

namespace vt {

class TextureMover : public Component {
  VT_COMPONENT(TextureMover)
 public:
  float velocity = 0.1f;
  MaterialRef material;

  float offset() const { return value; }

  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  float value = 1;
};

}  // namespace vt
