#pragma once
// A press that can do nothing still answers: the pressed thing shakes and clicks, so a
// player sees the game heard it (a skin or an upgrade too dear, a locked upgrade).
#include "platform/engine/object.h"

namespace vt {

void ShakeRefused(GameObject& o);

}  // namespace vt
