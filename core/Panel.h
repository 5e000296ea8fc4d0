#pragma once
// The door through which the screen controller opens a panel it holds by its object: the
// end, gift, shop, options and ranking panels derive from it, so the controller needs
// none of their headers and a panel missing from a small scene is a log line.
#include "platform/engine/component.h"

namespace vt {

class Panel : public Component {
 public:
  // Shows the panel, as its own "Activate" operation does.
  virtual void Activate() = 0;
};

}  // namespace vt
