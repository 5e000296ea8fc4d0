#include "app/scenes/duel_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/object.h"
#include "platform/engine/render_components.h"

namespace vt {

namespace {
constexpr float kTurretTop = 1.45f;  // over the floor, hatch included
constexpr float kMargin = 0.97f;     // of the half view: the outermost points stay off its edge
}  // namespace

std::vector<glm::vec3> DuelFramePoints(const DuelTuning& t) {
  const float x = t.arenaWidth / 2 + t.tankRadius, z = t.arenaDepth / 2 + t.tankRadius;
  std::vector<glm::vec3> out;
  for (const float y : {0.0f, kTurretTop})
    for (const float sx : {-1.0f, 1.0f})
      for (const float sz : {-1.0f, 1.0f}) out.push_back({sx * x, y, sz * z});
  return out;
}

// Along the view a point at (x, y, z) of the camera's axes shows inside the view while
// |x| <= z tan(fov/2) aspect and |y| <= z tan(fov/2); z grows one for one with the distance
// back from the target, so each point asks for a least distance and the farthest wins. The
// tuning's distance is the nearest the camera comes.
void PlaceDuelCamera(GameObject& cam, const DuelTuning& t, float aspect) {
  cam.SetLocalEuler({t.cameraPitch, 0, 0});
  const Camera* lens = cam.Get<Camera>();
  const float tanHalf = std::tan(glm::radians(lens ? lens->fieldOfView : t.cameraFov) * 0.5f) * kMargin;
  const glm::vec3 right = cam.right(), up = cam.up(), forward = cam.forward();
  float distance = t.cameraDistance;
  for (const glm::vec3 p : DuelFramePoints(t)) {
    const glm::vec3 d = p - t.cameraTarget;
    const float ahead = glm::dot(d, forward);
    distance = std::max(distance, std::abs(glm::dot(d, right)) / (tanHalf * aspect) - ahead);
    distance = std::max(distance, std::abs(glm::dot(d, up)) / tanHalf - ahead);
  }
  cam.SetLocalPosition(t.cameraTarget - forward * distance);
}

}  // namespace vt
