#pragma once
// What the renderer draws: meshes with materials, sprites, particles, the main camera and
// the light. These are plain data; the desktop renderer reads them every frame and the
// headless renderer draws nothing, so game rules never depend on drawing.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace vt {

// A material is shared: changing its colour changes every renderer that uses it.
struct Material {
  std::string name;
  Color color;
  std::string texture;             // "" for none; a file under assets/textures/ without ".png"
  glm::vec2 textureOffset{0};
  glm::vec2 textureScale{1};
  Color emission{0, 0, 0, 1};      // added light, for glows
  bool transparent = false;        // alpha-blended, drawn after opaque meshes
  bool unlit = false;
  float rim = 0;                   // rim light strength, for shields and highlights
};
using MaterialRef = std::shared_ptr<Material>;
MaterialRef MakeMaterial(std::string name, Color color);

template <>
struct FieldTraits<MaterialRef> {
  static Json Dump(const MaterialRef& m) {
    if (!m) return nullptr;
    return Json{{"name", m->name}, {"color", FieldTraits<Color>::Dump(m->color)}};
  }
  static bool Set(MaterialRef&, const Value&, std::string& err) { return err = "materials cannot be set", false; }
  static Object* Target(const MaterialRef&) { return nullptr; }
};

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv{0};
  glm::vec4 color{1};
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  uint64_t version = 0;           // bump after changing the data so the GPU copy is refreshed
};
using MeshRef = std::shared_ptr<Mesh>;

class MeshRenderer : public Component {
  VT_COMPONENT(MeshRenderer)
 public:
  MeshRef mesh;
  MaterialRef material;
  bool castShadow = true;
  void DumpInline(Json& j) const override {
    j["material"] = material ? Json(material->name) : Json(nullptr);
  }
};

// A flat image in the 3D world, facing along the object's -z towards a camera looking +z.
class SpriteRenderer : public Component {
  VT_COMPONENT(SpriteRenderer)
 public:
  std::string sprite = "ui/circle";
  Color color;
  glm::vec2 size{1, 1};  // world units before the object's scale
  void DumpInline(Json& j) const override {
    j["sprite"] = sprite;
    j["color"] = FieldTraits<Color>::Dump(color);
  }
};

// A simple CPU particle system: bursts or a steady rate of camera-facing quads.
class ParticleSystem : public Component {
  VT_COMPONENT(ParticleSystem)
 public:
  struct Settings {
    int burst = 20;               // particles emitted by Play()
    float rate = 0;               // particles per second while playing (0: burst only)
    float lifetime = 0.6f;        // seconds, randomised by +-30 %
    float speed = 3;              // initial speed, world units per second
    float spread = 180;           // cone half-angle in degrees around the object's +y
    float size = 0.3f;            // world units at birth
    float endSize = 0.05f;
    Color startColor{1, 0.9f, 0.5f, 1};
    Color endColor{1, 0.3f, 0.1f, 0};
    float gravity = 0;            // world units per second squared, downwards
    bool loop = false;            // keep emitting at `rate` until Stop()
    bool playOnStart = false;
    bool additive = true;
  } settings;

  void Play();
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

  struct Particle {
    glm::vec3 position, velocity;
    float age, life;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  void OnStart() override;
  void OnFrame() override;

 private:
  void Emit(int count);
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitCarry_ = 0;
};

class Camera : public Component {
  VT_COMPONENT(Camera)
 public:
  float fieldOfView = 40;  // vertical, degrees
  float nearClip = 0.3f, farClip = 300;
  Color clearColor{0.45f, 0.75f, 0.95f, 1};
  bool isMain = true;
  static Camera* Main(Scene& scene);

  // Where a world point shows in the 9:16 view, in screen-canvas units (origin at the
  // centre, y up), and its depth along the view; nothing for a point behind the camera.
  struct ViewPoint {
    glm::vec2 canvas;
    float depth;
  };
  std::optional<ViewPoint> Project(glm::vec3 world) const;
  // A left-handed view along the object's forward, through this lens, at that width/height;
  // the renderer draws with it.
  glm::mat4 ViewProjection(float aspect) const;
  // Canvas units that one world unit across the view (sideways or up) makes at that depth.
  float CanvasUnitsPerWorldUnit(float depth) const;

 private:
  // The view and projection as of the last Project, made again when what they come from
  // changes: many points are projected through one pose in a frame.
  struct ViewCache {
    glm::vec3 position{std::numeric_limits<float>::quiet_NaN()};  // never equal: made at first use
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 0, nearClip = 0, farClip = 0;
    glm::mat4 viewProjection{1};
  };
  mutable ViewCache view_;
  // The tangent of half the field of view, kept with the angle it was taken of.
  struct Lens {
    float fieldOfView = std::numeric_limits<float>::quiet_NaN();
    float tanHalf = 0;
  };
  mutable Lens lens_;
};

class Light : public Component {
  VT_COMPONENT(Light)
 public:
  Color color{1, 0.95f, 0.85f, 1};  // the sun shines along the object's +z
  float intensity = 1.1f;
  Color ambient{0.45f, 0.55f, 0.7f, 1};
  bool shadows = true;
};

}  // namespace vt
