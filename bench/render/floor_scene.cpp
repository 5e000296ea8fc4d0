/*
 * Draws one fixed list of triangles in its own SDL window and OpenGL 3.3 context, either as a
 * single plain draw or as a shadow depth pass followed by a textured, shadowed draw. Open does the
 * costly work once: it links the programs, uploads the vertices, the texture and the matrices, and
 * fits the sun's view around the triangles. Frame then only binds, clears, draws and swaps, and
 * relies on the caller having made this context current. The save and load functions move the same
 * triangles between processes as a raw binary file.
 */
#include "bench/render/floor_scene.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/shaders.h"
#include "platform/render/textures.h"

namespace vt::bench {

namespace {

// The two floors' shaders in one text: FAIR adds the sun's light-space position per
// vertex, a texture by world position (the game's floor and walls are textured so) and
// one filtered shadow tap.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
#ifdef FAIR
uniform mat4 uLightViewProj;
out vec2 vUv;
out vec3 vLight;
#endif
void main() {
  vNormal = aNormal;
  vColor = aColor;
#ifdef FAIR
  vUv = aPos.xz * 0.25 + aPos.y * 0.25;
  vLight = (uLightViewProj * vec4(aPos, 1.0)).xyz * 0.5 + 0.5;
#endif
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kFragment = R"(
in vec3 vNormal;
in vec4 vColor;
out vec4 fragColor;
#ifdef FAIR
in vec2 vUv;
in vec3 vLight;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
#endif
void main() {
  float sun = max(dot(normalize(vNormal), normalize(vec3(0.3, 1.0, -0.4))), 0.0);
#ifdef FAIR
  float lit = texture(uShadowMap, vec3(vLight.xy, vLight.z - 0.002));
  fragColor = vec4(vColor.rgb * texture(uTexture, vUv).rgb * (0.45 + 0.6 * sun * lit), 1.0);
#else
  fragColor = vec4(vColor.rgb * (0.45 + 0.6 * sun), 1.0);
#endif
}
)";

GLuint Link(bool fair, std::string& log) {
  // GLSL wants #version ahead of everything else, so it is prepended here, with the define after
  // it. Both stages get the same head, which keeps their FAIR inputs and outputs matched.
  const std::string head = std::string("#version 330 core\n") + (fair ? "#define FAIR\n" : "");
  return render::LinkProgram(head + kVertex, head + kFragment, log);
}

// The sun's view of the triangles' bounds, straight down its direction.
glm::mat4 SunViewProj(const FloorTriangles& t) {
  // The bounds start inverted so that the first point replaces both; with no points they would
  // stay inverted, hence the reset to zero below.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const glm::vec3& p : t.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  if (t.positions.empty()) lo = hi = glm::vec3(0);
  const glm::vec3 centre = (lo + hi) * 0.5f;
  // Half the box's diagonal, so the sphere holds the box from any direction: a 6 x 2 x 3 box has a
  // diagonal of 7 and a radius of 3.5. The minimum of 1 keeps the projection from collapsing when
  // there are no triangles or they share one point.
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 1.0f);
  const glm::vec3 toSun = glm::normalize(glm::vec3(0.3f, 1.0f, -0.4f));
  const glm::mat4 view = glm::lookAt(centre + toSun * radius * 2.0f, centre, glm::vec3(0, 0, 1));
  // The eye sits two radii from the centre, so the sphere lies between one and three radii away;
  // the planes at 0.5 and 3.5 leave half a radius of room on each side.
  return glm::ortho(-radius, radius, -radius, radius, radius * 0.5f, radius * 3.5f) * view;
}

struct Interleaved {
  glm::vec3 pos, normal;
  glm::vec4 color;
};

}  // namespace

// The layout is the vertex count, positions, normals, colours, matrix and clear colour, in this
// machine's byte order and without a header. LoadTriangles must read the same order. The count
// comes from the positions alone, so normals and colours need at least as many entries.
bool SaveTriangles(const std::string& path, const FloorTriangles& t) {
  std::ofstream out(path, std::ios::binary);
  const uint64_t n = t.positions.size();
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(reinterpret_cast<const char*>(t.positions.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  out.write(reinterpret_cast<const char*>(t.normals.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  out.write(reinterpret_cast<const char*>(t.colors.data()), static_cast<std::streamsize>(n * sizeof(glm::vec4)));
  out.write(reinterpret_cast<const char*>(glm::value_ptr(t.viewProj)), sizeof(glm::mat4));
  out.write(reinterpret_cast<const char*>(glm::value_ptr(t.clear)), sizeof(glm::vec4));
  return static_cast<bool>(out);
}

bool LoadTriangles(const std::string& path, FloorTriangles& t) {
  std::ifstream in(path, std::ios::binary);
  uint64_t n = 0;
  // Bounds the count before it sizes the vectors: 1 << 26 is 67,108,864 vertices, about 2.7 GB at
  // 40 bytes each.
  if (!in.read(reinterpret_cast<char*>(&n), sizeof n) || n > (1u << 26)) return false;
  t.positions.resize(n);
  t.normals.resize(n);
  t.colors.resize(n);
  in.read(reinterpret_cast<char*>(t.positions.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  in.read(reinterpret_cast<char*>(t.normals.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  in.read(reinterpret_cast<char*>(t.colors.data()), static_cast<std::streamsize>(n * sizeof(glm::vec4)));
  in.read(reinterpret_cast<char*>(glm::value_ptr(t.viewProj)), sizeof(glm::mat4));
  in.read(reinterpret_cast<char*>(glm::value_ptr(t.clear)), sizeof(glm::vec4));
  // A short file fails one read, the later reads then do nothing, and the result is false; `t` has
  // already been resized by then.
  return static_cast<bool>(in);
}

FloorScene::~FloorScene() { Close(); }

// Leaves its own context current, so a caller with another context must switch back. After a
// failure, whatever was created stays until Close or the destructor.
bool FloorScene::Open(int width, int height, int x, const FloorTriangles& t, std::string& error) {
  // SDL picks the window's pixel format from these attributes, so they must be set before the
  // window is created.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  window_ = SDL_CreateWindow("floor", x, 0, width, height, SDL_WINDOW_OPENGL);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Swaps do not wait for the display, so a timed frame is not rounded up to its refresh.
  SDL_GL_SetSwapInterval(0);
  std::string log;
  program_ = Link(false, log);
  fairProgram_ = Link(true, log);
  depthProgram_ = render::BuildProgram(render::ShaderKind::Shadow, false, log);  // the game's own depth pass
  if (!program_ || !fairProgram_ || !depthProgram_) {
    error = "the floor's shaders do not link " + log;
    return false;
  }
  viewProjLoc_ = glGetUniformLocation(program_, "uViewProj");
  std::vector<Interleaved> v(t.positions.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = {t.positions[i], t.normals[i], t.colors[i]};
  count_ = static_cast<int>(v.size());
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Interleaved)), v.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Interleaved));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Interleaved, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Interleaved, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Interleaved, color)));
  glUseProgram(program_);
  // A uniform's value stays with its program, so the matrices set in Open hold for every later
  // Frame.
  glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, glm::value_ptr(t.viewProj));
  clear_ = t.clear;

  // The fair floor's texture: a small mipmapped pattern, sampled trilinear as the game's are.
  std::vector<uint8_t> pattern(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Squares of 8 texels: (0,0) gives 200, (8,0) gives 255, and (8,8) gives 200 again.
      const uint8_t v = ((x / 8 + y / 8) % 2) ? 255 : 200;
      uint8_t* p = &pattern[static_cast<size_t>(y * 64 + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The shadow map, the game's size, compared and filtered in hardware.
  if (!render::MakeShadowMap(shadowSize_, shadowTex_, shadowFbo_)) {
    error = "the fair floor's shadow map is not complete";
    return false;
  }
  const glm::mat4 sun = SunViewProj(t);
  glUseProgram(depthProgram_);
  // The positions are already in world space, so the sun's matrix needs no model matrix.
  glUniformMatrix4fv(glGetUniformLocation(depthProgram_, "uLightMvp"), 1, GL_FALSE, glm::value_ptr(sun));
  glUseProgram(fairProgram_);
  glUniformMatrix4fv(glGetUniformLocation(fairProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(t.viewProj));
  glUniformMatrix4fv(glGetUniformLocation(fairProgram_, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(sun));
  // Units 0 and 1 must match the ones Frame binds the texture and the shadow map to.
  glUniform1i(glGetUniformLocation(fairProgram_, "uTexture"), 0);
  glUniform1i(glGetUniformLocation(fairProgram_, "uShadowMap"), 1);
  return true;
}

void FloorScene::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

glm::ivec2 FloorScene::drawable() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void FloorScene::Frame(Kind kind) {
  const glm::ivec2 d = drawable();
  glBindVertexArray(vao_);
  glEnable(GL_DEPTH_TEST);
  if (kind == Kind::Fair) {
    // The depth pass has to come first, because the lit draw below samples the map it fills. It
    // also changes the framebuffer and viewport, so both are set back before the window is drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depthProgram_);
    glDrawArrays(GL_TRIANGLES, 0, count_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
  }
  glViewport(0, 0, d.x, d.y);
  glClearColor(clear_.r, clear_.g, clear_.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(kind == Kind::Fair ? fairProgram_ : program_);
  glDrawArrays(GL_TRIANGLES, 0, count_);
  SDL_GL_SwapWindow(window_);
}

// GL objects are deleted while their context is current, then the context, then the window. Names
// still at 0 are ignored by the delete calls, which covers an Open that stopped part way. Clearing
// both pointers makes a second call, such as the destructor's, do nothing.
void FloorScene::Close() {
  if (context_) {
    MakeCurrent();
    for (unsigned p : {program_, fairProgram_, depthProgram_}) glDeleteProgram(p);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteTextures(1, &texture_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    SDL_GL_DeleteContext(context_);
  }
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace vt::bench
