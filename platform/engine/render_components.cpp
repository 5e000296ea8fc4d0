/*
 * Provides the camera's projection onto the canvas and a simple particle simulation. The camera
 * reads its object's pose on demand and keeps the last matrix and lens factor until their inputs
 * change. Particles are emitted from the object's pose but then move in world space, so those
 * already in flight do not follow it.
 */
#include "platform/engine/render_components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace vt {

MaterialRef MakeMaterial(std::string name, Color color) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  return m;
}

Camera* Camera::Main(Scene& scene) {
  return scene.First<Camera>([](const Camera& c) { return c.isMain && c.gameObject().activeInHierarchy() && c.enabled(); });
}

glm::mat4 Camera::ViewProjection(float aspect) const {
  const GameObject& o = gameObject();
  const glm::vec3 at = o.position();
  // Left-handed to match +z as forward; only position and rotation enter, so scaling the camera's
  // object does not change the view.
  const glm::mat4 view = glm::lookAtLH(at, at + o.forward(), o.up());
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip) * view;
}

std::optional<Camera::ViewPoint> Camera::Project(glm::vec3 world) const {
  // As the renderer draws, onto the 9:16 view.
  const GameObject& o = gameObject();
  const glm::vec3 at = o.position();
  const glm::quat turn = o.rotation();
  ViewCache& v = view_;
  // Compared by value, so many points projected in one frame share one matrix, and a changed lens
  // field is noticed without a setter.
  if (at != v.position || turn != v.rotation || fieldOfView != v.fieldOfView || nearClip != v.nearClip ||
      farClip != v.farClip) {
    v = {at, turn, fieldOfView, nearClip, farClip, ViewProjection(kCanvasWidth / kCanvasHeight)};
  }
  const glm::vec4 clip = v.viewProjection * glm::vec4(world, 1);
  // clip.w is the distance along the camera's forward axis, so this rejects points behind it or
  // almost at it. Points off to the side still get a position, outside the canvas.
  if (clip.w <= 0.01f) return std::nullopt;
  // Measured from the canvas centre with y up: a ratio of 0.5 in x lies a quarter of the canvas
  // width to the right.
  return ViewPoint{{clip.x / clip.w * kCanvasWidth * 0.5f, clip.y / clip.w * kCanvasHeight * 0.5f}, clip.w};
}

// The view is 2 * depth * tanHalf world units tall. At 90 degrees and depth 10 that is 20 units,
// so the result is kCanvasHeight / 20. The tangent is kept until fieldOfView changes.
float Camera::CanvasUnitsPerWorldUnit(float depth) const {
  if (fieldOfView != lens_.fieldOfView) lens_ = {fieldOfView, std::tan(glm::radians(fieldOfView) * 0.5f)};
  return kCanvasHeight * 0.5f / (lens_.tanHalf * std::max(depth, 0.01f));
}

// Particles are decoration: they use their own generator so that effects never shift the
// game's random sequence.
namespace {
Random& ParticleRng() {
  static Random r(12345);
  return r;
}
}  // namespace

void ParticleSystem::Play() {
  playing_ = true;
  Emit(settings.burst);
}

void ParticleSystem::OnStart() {
  if (settings.playOnStart) Play();
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;  // most frames of a steady rate: no pose to read
  auto& rng = ParticleRng();
  const glm::vec3 origin = gameObject().position();
  const glm::quat rot = gameObject().rotation();
  for (int i = 0; i < count; ++i) {
    const float theta = glm::radians(rng.Range(0.0f, settings.spread));
    const float phi = rng.Range(0.0f, glm::two_pi<float>());
    // A direction within `spread` degrees of the object's local +y; theta 0 points straight along
    // it.
    const glm::vec3 local(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    const float speed = settings.speed * rng.Range(0.5f, 1.0f);
    const float life = settings.lifetime * rng.Range(0.7f, 1.3f);
    particles_.push_back({origin, rot * local * speed, 0, life});
  }
}

void ParticleSystem::OnFrame() {
  const float dt = DeltaTime();
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= settings.gravity * dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go before new ones are emitted, so a new particle keeps age 0 until the next
  // frame.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (playing_ && settings.loop && settings.rate > 0) {
    // Carries the fraction over so that low rates still emit: 20 a second at 0.016 s adds 0.32 a
    // frame, giving one particle on the fourth frame with 0.28 left.
    emitCarry_ += settings.rate * dt;
    const int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    Emit(n);
  }
  // Without looping, Play gives just the burst, whose particles live out their time after playing_
  // is off.
  if (!settings.loop) playing_ = false;
}

}  // namespace vt
