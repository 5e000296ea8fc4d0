#pragma once
// GPU textures for the renderer: sprites (files under assets/sprites/ and the built-in
// shapes) and material textures (assets/textures/, repeating, mipmapped). Everything is
// uploaded premultiplied, except the shaded built-ins, whose channels mean
// R = shade (x1.25 of the tint), G = highlight towards white, A = coverage.
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <map>
#include <string>

namespace vt::render {

struct SpriteTex {
  GLuint id = 0;
  glm::ivec2 size{0};
  bool shaded = false;      // drawn in the shaded mode (see above)
  float border = 0;         // nine-slice border as a share of the texture side, 0 for none
};

class TextureStore {
 public:
  explicit TextureStore(std::string assetsDir) : assets_(std::move(assetsDir)) {}
  ~TextureStore();
  void Init();
  const SpriteTex& Sprite(const std::string& name);
  GLuint Material(const std::string& name);  // 0 when missing
  const SpriteTex& Soft() { return Sprite("fx/soft"); }

 private:
  SpriteTex Load(const std::string& path, bool repeat);
  std::string assets_;
  std::map<std::string, SpriteTex> sprites_;
  std::map<std::string, GLuint> materials_;
};

// A `size` x `size` shadow map: depth compared in hardware, bilinear, so one tap already
// filters the edge; its framebuffer draws depth only. False when the driver cannot.
bool MakeShadowMap(int size, GLuint& texture, GLuint& framebuffer);

}  // namespace vt::render
