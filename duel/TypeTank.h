#pragma once
// Which tank: the player's or the opponent's.
#include "platform/engine/value.h"

namespace vt {

enum class TypeTank { Player = 0, Enemy = 1 };

}  // namespace vt

VT_ENUM_NAMES(vt::TypeTank, "Player", "Enemy");
