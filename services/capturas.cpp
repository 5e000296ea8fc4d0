/*
 * Requests one numbered screen capture at start and stores the next number in the preferences.
 */
#include "services/capturas.h"

#include <string>

#include "core/ProfileKeys.h"
#include "platform/engine/log.h"
#include "platform/prefs/prefs.h"
#include "services/CaptureFile.h"

namespace vt {

void capturas::OnStart() {
  PrefStore& prefs = Prefs();
  if (!prefs.HasKey(ProfileKeys::SCREENSHOT)) prefs.SetInt(ProfileKeys::SCREENSHOT, 0);
  const int32_t n = prefs.GetInt(ProfileKeys::SCREENSHOT);
  CaptureScreenToFile(*this, "fotoSkin-" + std::to_string(n) + ".png");
  Log("Screenshot done");
  // Counts the request, not the written file: a failed write still uses up its number, so 4
  // becomes 5 either way.
  prefs.SetInt(ProfileKeys::SCREENSHOT, n + 1);
}

}  // namespace vt
