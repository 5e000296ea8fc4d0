#pragma once
// Drifting clouds: a band of sprites that cross from one side to the other and destroy
// themselves, with new ones spawned at the edge every few seconds, never more than
// kMaxClouds at once. Farther clouds (larger local z) are more opaque.
#include <glm/glm.hpp>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"

namespace vt {

class CloudManager : public Component {
  VT_COMPONENT(CloudManager)
 public:
  static constexpr int kMaxClouds = 20;

  glm::vec2 scaleX{1, 1};
  glm::vec2 scaleY{1, 1};
  glm::vec2 velocity{20, 30};  // travel time range in seconds (larger is slower)
  float distance = 10;
  float maxDistanceZ = 5;
  int cantityStart = 5;
  glm::vec2 secondsColdow{2, 4};
  Template cloudPrefab;  // carries a SpriteRenderer

  // Alpha out of 255 of a cloud at local depth `localZ`: truncated, low 8 bits kept.
  static int CloudAlpha(float startAlpha, float localZ, float maxDistanceZ, float multiplierDistance);

  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  void CreateCloud(bool atEdge);
  Routine rutineCreateCloud();

  float startAlpha = 35;
  float multiplierDistance = 2;
  RoutineHandle spawner_;
};

}  // namespace vt
