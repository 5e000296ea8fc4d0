/*
 * Numbers one capture per start from a stored counter: a first run uses 0 and stores 1, so the
 * next start uses 1.
 */
#include "services/capturas.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/prefs/prefs.h"
#include "services/CaptureFile.h"

namespace vt {

void capturas::OnStart() {
  PrefStore& prefs = Prefs();
  if (!prefs.HasKey(kCounterKey)) prefs.SetInt(kCounterKey, 0);
  const int32_t n = prefs.GetInt(kCounterKey);
  CaptureScreenToFile(*this, "fotoSkin-" + std::to_string(n) + ".png");
  Log("Screenshot done");
  prefs.SetInt(kCounterKey, n + 1);
}

}  // namespace vt
