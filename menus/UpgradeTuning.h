#pragma once
// Price and unlock level of each upgrade button, read from assets/tuning/upgrades.json. A
// missing or malformed file (or entry) is one "tuning: ..." log line and the built-in
// values for what could not be read.
#include <array>

#include "menus/powerButton.h"

namespace vt {

struct UpgradeTuning {
  TypePower type = TypePower::Damage;
  int startPrice = 100;
  int pricePlus = 50;
  int levelUnlock = 1;
};

// The six buttons in row order.
std::array<UpgradeTuning, 6> LoadUpgradeTuning();
std::array<UpgradeTuning, 6> DefaultUpgradeTuning();

}  // namespace vt
