/*
 * Turns a space key report into a numbered capture request, counting up whether or not the file
 * gets written.
 */
#include "services/ScreenShots.h"

#include <string>

#include "platform/engine/input.h"
#include "services/CaptureFile.h"

namespace vt {

void ScreenShots::OnFrame() {
  if (!TheInput().KeyDown(Key::Space)) return;
  CaptureScreenToFile(*this, "Captura-" + std::to_string(index) + ".png");
  ++index;
}

}  // namespace vt
