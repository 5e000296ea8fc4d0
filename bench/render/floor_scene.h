#pragma once
// The floors the game's windowed frame is measured against: a bare SDL + OpenGL program's
// frame of the same triangles. Its own window and context (a depth buffer, no
// multisampling, no vsync), one sun, no UI.
//   - bare: no shadow, no texture: clear, one draw, swap;
//   - fair: what the game's look asks of a frame at the least: one textured lit material
//     and the sun's shadow, a depth pass into a shadow map each frame and one
//     hardware-filtered tap of it per pixel: clear, two draws, swap.
#include <SDL2/SDL.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace vt::bench {

// World-space triangles, three vertices each.
struct FloorTriangles {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec4> colors;
  glm::mat4 viewProj{1};
  glm::vec4 clear{0.45f, 0.75f, 0.95f, 1};
};

// A plain file of the triangles, so a floor-only process can draw what the game drew.
bool SaveTriangles(const std::string& path, const FloorTriangles& t);
bool LoadTriangles(const std::string& path, FloorTriangles& t);

class FloorScene {
 public:
  ~FloorScene();
  // Opens a `width` x `height` window at `x` (points from the left of the screen).
  bool Open(int width, int height, int x, const FloorTriangles& triangles, std::string& error);
  void MakeCurrent();
  enum class Kind { Bare, Fair };
  void Frame(Kind kind = Kind::Bare);  // events are the caller's
  void Close();
  glm::ivec2 drawable() const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int viewProjLoc_ = -1, count_ = 0;
  // The fair floor's: its lit program, the depth program, the shadow map and the texture.
  unsigned fairProgram_ = 0, depthProgram_ = 0, shadowFbo_ = 0, shadowTex_ = 0, texture_ = 0;
  int shadowSize_ = 1024;
  glm::vec4 clear_{0};
};

}  // namespace vt::bench
