#pragma once
// Every key of the preference store. The screen controller carries them as its PP_
// fields (it derives from ProfileKeys); code that needs only a key includes only this.
// First-run defaults: CanvasController::FirstRunInitialisation.
#include <array>
#include <string>

namespace vt {

struct ProfileKeys {
  static inline const std::string PP_GAMES_PLAYED = "gamesPlayed";
  static inline const std::string PP_PLAYERLEVEL = "playerLevel";
  static inline const std::string PP_CURRENT_EXP = "playerCurrentExp";
  static inline const std::string PP_HABILITY_DAMAGE = "habilityDamage";
  static inline const std::string PP_HABILITY_CRITIC = "habilityCritic";
  static inline const std::string PP_HABILITY_LIFE = "habilityLife";
  static inline const std::string PP_HABILITY_MONEY = "habilityMoney";
  static inline const std::string PP_HABILITY_SPIN = "habilitySpin";
  static inline const std::string PP_HABILITY_SHIELD = "habilityShield";
  static inline const std::string PP_MONEY = "money";
  static inline const std::string PP_HABILITY_VIDEO_FREE = "habilityVideoFree";
  static inline const std::string PP_RANKING = "ranking";
  static inline const std::string PP_RANDOM_NAME = "randomName";
  static inline const std::string PP_LAST_MAP = "lastMap";
  static inline const std::string PP_FREE_SKIN = "freeSkin";
  static inline const std::string PP_CURRENT_SKIN = "currentSkin";
  static inline const std::string PP_OPTION_SOUND = "optionSound";
  static inline const std::string PP_OPTION_VIBRATION = "optionVibration";
  static inline const std::string PP_OPTION_LUCK = "optionLuck";
  static inline const std::string PP_REGISTERED = "registered";
  static inline const std::string PP_USER_NAME = "userName";
  static inline const std::string PP_USER_ID = "userId";
  static inline const std::string PP_VIDEO_FREE_SKIN = "videoFreeSkin";
  static inline const std::string PP_VIDEO_BONUS = "videoBonus";
  static inline const std::string PP_VIDEO_POWERS = "videoPowers";
  static inline const std::string PP_RATE = "rate";
  static inline const std::string PP_LASTGAMERESULT = "lastGameResult";

  // The six ability levels, in the upgrade row's order of their keys above.
  static inline const std::array<const std::string*, 6> HABILITIES = {
      &PP_HABILITY_DAMAGE, &PP_HABILITY_CRITIC, &PP_HABILITY_LIFE,
      &PP_HABILITY_SPIN,   &PP_HABILITY_SHIELD, &PP_HABILITY_MONEY};
  // Matches won, counted from this version on; the aim cue shows by itself for the first.
  static inline const std::string PP_MATCHES_WON = "matchesWon";
  // The aim cue's switch: absent until the player flips it, 1 on, 0 off.
  static inline const std::string PP_OPTION_AIM = "optionAim";

  // Present once the start panel's button was first pressed; they hide its attention mark.
  static inline const std::string EXCLAMATION_SHOP = "exclamationShop";
  static inline const std::string EXCLAMATION_SHARE = "exclamationShare";
  static inline const std::string EXCLAMATION_BRONTIVO = "exclamationBrontivo";
  // Present once an upgrade's button was first pressed; until then an upgrade that
  // unlocked with a level (and was never bought) wears a "NEW" badge.
  static inline const std::string PRESSED_DAMAGE = "pressedDamage";
  static inline const std::string PRESSED_CRITIC = "pressedCritic";
  static inline const std::string PRESSED_LIFE = "pressedLife";
  static inline const std::string PRESSED_SPIN = "pressedSpin";
  static inline const std::string PRESSED_SHIELD = "pressedShield";
  static inline const std::string PRESSED_MONEY = "pressedMoney";
  // The index of the next developer screen capture.
  static inline const std::string SCREENSHOT = "screenshot";
  // The first skin. An owned skin is stored as its id with 1, so this is also the key
  // that marks the first skin owned from the first start.
  static inline const std::string BASE_SKIN = "base";
};

}  // namespace vt
