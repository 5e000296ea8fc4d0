#pragma once
// A floating damage number: rises, swells, shrinks away and is destroyed; always faces
// the camera. The root's first child holds the visible content.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace vt {

class DañoTextFloating : public Component {
  VT_COMPONENT(DañoTextFloating)
 public:
  Handle<Text> text;
  Handle<GameObject> criticIcon;
  Color ColorNormal{1, 1, 1, 1};
  Color ColorCritic{1, 0.8f, 0.1f, 1};

  void SetDamage(int _damage, bool _crit);

  void OnStart() override;
  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  void Reduce();
  void Destroy();
  GameObject* Content() const;
  Handle<GameObject> targetCamera;
};

}  // namespace vt
