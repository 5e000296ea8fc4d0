#pragma once
// The visible side of a tank's one-time shield: shown when the tank has a shield level,
// a short colour sequence on its material for each blocked bullet, and a red fade and a
// burst when it breaks. When the shield counts as up is the tank's business.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"

namespace vt {

class Shield : public Component {
  VT_COMPONENT(Shield)
 public:
  MaterialRef material;
  Handle<GameObject> ps_ShieldBroke;  // must not lie inside the shield's own object

  void Activate();
  void SetStatusDesativated();
  void StopBullet();
  void Desactivate();

  void OnStart() override;
  void Describe(Fields& f) override;

  struct Rgba8 {
    int r, g, b, a;
  };
  static Rgba8 ToBytes(const Color& c);  // clamped, rounded half to even

 private:
  Routine rutineEffect();
  Routine rutineDesactivate();
  void Apply(const Rgba8& c);
};

}  // namespace vt
