#pragma once
// The values the duel scene sets: speeds, sizes, colours, placements. Read from
// assets/tuning/duel.json; a missing or malformed file, or a field of the wrong type, is
// one "tuning: ..." log line and the built-in value below.
#include <glm/glm.hpp>
#include <string>

#include "platform/engine/reflect.h"

namespace vt {

struct DuelTuning {
  // Arena: the inner floor spans width (x) by depth (z), walls around it.
  float arenaWidth = 10;
  float arenaDepth = 14;
  float wallHeight = 1.0f;
  float wallThickness = 0.8f;
  Color floorColor = Color::FromBytes(124, 179, 66);
  Color floorAltColor = Color::FromBytes(139, 195, 74);
  Color wallColor = Color::FromBytes(141, 110, 99);
  Color skyColor = Color::FromBytes(129, 212, 250);

  // Camera looking down on the arena, portrait.
  float cameraPitch = 55;
  float cameraDistance = 21;
  float cameraFov = 52;
  glm::vec3 cameraTarget{0, 0, -0.8f};

  // Tanks.
  glm::vec3 playerStart{0, 0, -3.8f};
  glm::vec3 enemyStart{0, 0, 3.8f};
  float tankSpeed = 1.5f;        // TankMovement::constantVelocity
  float tankRadius = 0.9f;       // the "Player" collider
  float turretMass = 30;         // the kill impulse is (x, 200, z)
  Color playerHull = Color::FromBytes(76, 175, 80);
  Color playerTop = Color::FromBytes(46, 125, 50);
  Color enemyHull = Color::FromBytes(239, 83, 80);
  Color enemyTop = Color::FromBytes(183, 28, 28);
  Color barrelColor = Color::FromBytes(69, 90, 100);
  Color barrelCriticColor = Color::FromBytes(255, 193, 7);
  Color shieldColor = Color::FromBytes(0, 155, 255, 0);

  // Bullets.
  float bulletVelocity = 14;
  float bulletCriticVelocity = 17;
  float bulletRadius = 0.18f;

  // Bars and numbers.
  float lifeBarHeight = 2.7f;
  Color lifeColorPlayer = Color::FromBytes(102, 187, 106);
  Color lifeColorEnemy = Color::FromBytes(239, 83, 80);
  Color damageBarColor = Color::FromBytes(255, 241, 118);
  Color barFrameColor = Color::FromBytes(38, 50, 56, 230);
  Color damageNormal = Color::FromBytes(255, 255, 255);
  Color damageCritic = Color::FromBytes(255, 179, 0);
};

// Fields absent from `json` keep their defaults; each bad one is a log line naming it.
DuelTuning ParseDuelTuning(const nlohmann::json& json, const std::string& source);
// assets/tuning/duel.json
DuelTuning LoadDuelTuning();

}  // namespace vt
