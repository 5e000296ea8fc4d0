#include <iostream>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vt {

// Replaced by the SDL window once the desktop backend is in.
int RunDesktop() {
  std::cerr << "vortank: no window backend in this build; use --headless\n";
  return 1;
}

}  // namespace vt
