#pragma once
// The match controller's tuning constants: experience per level and the formulas that
// turn ability levels into combat values. GameManager carries them (it derives from
// MatchTuning); code that needs only a constant includes only this.
namespace vt {

struct MatchTuning {
  static constexpr int EXP_BASE = 100;
  static constexpr int EXP_MULTI_PER_LEVEL = 15;
  static constexpr int HABILITY_LEVEL_MAX = 25;
  static constexpr int HABILITY_DAMAGE_BASE = 50;
  static constexpr int HABILITY_CRITIC_BASE = 0;
  static constexpr int HABILITY_LIFE_BASE = 75;
  static constexpr int HABILITY_DAMAGE_VALUE = 10;
  static constexpr int HABILITY_CRITIC_VALUE = 2;
  static constexpr int HABILITY_LIFE_VALUE = 30;
  static constexpr int HABILITY_MONEY_BASE = 50;
};

}  // namespace vt
