/*
 * Keeps a sky filled with drifting clouds, all made as children of this component's object. A
 * starting batch is placed across the whole width, then an endless routine adds clouds one at a
 * time at an edge. Both go through CreateCloud, which picks a side, depth, alpha and size, and
 * starts the tween that ends in the cloud's own destruction. The child count is therefore the live
 * cloud count that the routine checks.
 */
#include "duel/CloudManager.h"

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/render_components.h"

namespace vt {

int CloudManager::CloudAlpha(float startAlpha, float localZ, float maxDistanceZ, float multiplierDistance) {
  // With startAlpha 35, localZ 5, maxDistanceZ 5 and multiplierDistance 2 this is 35 + 50 * 2.55 =
  // 162.5, so 162. A sum above 255 wraps instead of saturating: 290 gives 34.
  const float a = startAlpha + (localZ * 100.0f / (maxDistanceZ * multiplierDistance)) * 255.0f / 100.0f;
  return static_cast<int>(a) & 0xFF;
}

void CloudManager::OnStart() {
  if (!cloudPrefab) {
    Log("clouds: CloudManager has no cloud template; the sky stays empty");
    return;
  }
  for (int i = 0; i < cantityStart; ++i) CreateCloud(false);
  spawner_ = StartRoutine(rutineCreateCloud());
}

void CloudManager::CreateCloud(bool atEdge) {
  GameObject& self = gameObject();
  Random& rng = Rng();
  // The sign picks the side; the tween below ends at -m, so an edge cloud crosses the full width.
  const float m = rng.Range(0, 2) == 1 ? -distance : distance;
  const glm::vec3 origin = self.position();
  const float x = atEdge ? m : rng.Range(-m, m);
  const float z = origin.z + rng.Range(0.0f, maxDistanceZ);
  GameObject& cloud = scene().Instantiate(cloudPrefab, {x, origin.y, z}, EulerToQuat({45, 0, 0}), &self);

  const int a = CloudAlpha(startAlpha, cloud.localPosition().z, maxDistanceZ, multiplierDistance);
  if (auto* sprite = cloud.GetInChildren<SpriteRenderer>()) sprite->color = {1, 1, 1, a / 255.0f};
  const float sx = rng.Range(scaleX.x, scaleX.y);
  const float sy = rng.Range(scaleY.x, scaleY.y);
  cloud.SetLocalScale({sx, sy, 0});

  // The tween outlives this call and the cloud may be gone by then, so the callback holds a
  // handle, not a reference.
  Handle<GameObject> h(cloud);
  scene().tweens().MoveLocalX(cloud, -m, rng.Range(velocity.x, velocity.y)).onComplete([h] {
    if (GameObject* c = h.get()) c->scene().Destroy(*c);
  });
}

Routine CloudManager::rutineCreateCloud() {
  for (;;) {
    co_await Wait(Rng().Range(secondsColdow.x, secondsColdow.y));
    // At the cap this turn is skipped, and the next try comes after a fresh random wait.
    if (gameObject().childCount() < static_cast<size_t>(kMaxClouds)) CreateCloud(true);
  }
}

void CloudManager::Describe(Fields& f) {
  f("scaleX", scaleX)("scaleY", scaleY)("velocity", velocity)("distance", distance);
  f("maxDistanceZ", maxDistanceZ)("cantityStart", cantityStart)("secondsColdow", secondsColdow);
  f("cloudPrefab", cloudPrefab)("startAlpha", startAlpha)("multiplierDistance", multiplierDistance);
  f.Computed("clouds", [this] { return Json(gameObject().childCount()); });
}

}  // namespace vt
