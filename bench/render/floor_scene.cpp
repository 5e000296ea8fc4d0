/*
 * Draws a fixed list of coloured triangles in a window with its own OpenGL context, and stores
 * such lists in a file. Open creates the window, context, program and vertex buffer once, and
 * uploads the camera matrix; after that Frame only clears, draws and swaps. Close releases
 * everything and also runs from the destructor. When another context is in use in the same
 * process, MakeCurrent has to come before Frame, because the GL calls go to whichever context is
 * current.
 */
#include "bench/render/floor_scene.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>

namespace vt::bench {

namespace {

// The positions are already in world space, so there is no model matrix, only the camera's.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vNormal = aNormal;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Brightness runs from 0.45 facing away from the sun to 1.05 facing it. The normal is normalized
// again because interpolation across a triangle can shorten it.
constexpr const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float sun = max(dot(normalize(vNormal), normalize(vec3(0.3, 1.0, -0.4))), 0.0);
  fragColor = vec4(vColor.rgb * (0.45 + 0.6 * sun), 1.0);
}
)";

// Does not read the compile status: a shader that failed to compile makes the link fail, and Open
// checks that.
GLuint Compile(GLenum type, const char* text) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

struct Interleaved {
  glm::vec3 pos, normal;
  glm::vec4 color;
};

}  // namespace

// Writes the vertex count, the three arrays one after another, the matrix and the clear colour, as
// raw memory in the machine's byte order. One triangle takes 8 + 3 * 40 + 64 + 16 = 208 bytes. The
// normals and colours must be as long as the positions, whose size is used for all three.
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
  // The count is checked before the arrays are sized, so a damaged file cannot ask for more than
  // 67,108,864 vertices.
  if (!in.read(reinterpret_cast<char*>(&n), sizeof n) || n > (1u << 26)) return false;
  t.positions.resize(n);
  t.normals.resize(n);
  t.colors.resize(n);
  in.read(reinterpret_cast<char*>(t.positions.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  in.read(reinterpret_cast<char*>(t.normals.data()), static_cast<std::streamsize>(n * sizeof(glm::vec3)));
  in.read(reinterpret_cast<char*>(t.colors.data()), static_cast<std::streamsize>(n * sizeof(glm::vec4)));
  in.read(reinterpret_cast<char*>(glm::value_ptr(t.viewProj)), sizeof(glm::mat4));
  in.read(reinterpret_cast<char*>(glm::value_ptr(t.clear)), sizeof(glm::vec4));
  // A file that ends early makes a read fail and the later ones do nothing. The arrays are already
  // resized by then, so the contents of t are not usable after false.
  return static_cast<bool>(in);
}

FloorScene::~FloorScene() { Close(); }

// SDL's video must be initialised first. On failure it returns false with a message in error, and
// what was already created stays in the members for Close to release.
bool FloorScene::Open(int width, int height, int x, const FloorTriangles& t, std::string& error) {
  // SDL applies these attributes when it creates the window and context, so they must come first.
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
  // No waiting for the display's refresh, which would otherwise hide the cost of a frame.
  SDL_GL_SetSwapInterval(0);
  program_ = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // The shaders are only marked for deletion here; GL keeps them while they are attached to the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "the floor's shaders do not link";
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
  // Sets the uniform of the program in use, hence the glUseProgram before it. The program keeps
  // the value, so Frame does not send it again.
  glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, glm::value_ptr(t.viewProj));
  clear_ = t.clear;
  return true;
}

void FloorScene::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

// The size in pixels, which can differ from the window's size in points on a high-density screen.
glm::ivec2 FloorScene::drawable() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void FloorScene::Frame() {
  const glm::ivec2 d = drawable();
  glViewport(0, 0, d.x, d.y);
  glClearColor(clear_.r, clear_.g, clear_.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  // count_ is a number of vertices, three per triangle.
  glDrawArrays(GL_TRIANGLES, 0, count_);
  SDL_GL_SwapWindow(window_);
}

// The context must be current for the GL deletes to reach its objects, and it goes before its
// window. Names still 0 after a failed Open are ignored by GL, and the cleared pointers make a
// second call harmless.
void FloorScene::Close() {
  if (context_) {
    MakeCurrent();
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    SDL_GL_DeleteContext(context_);
  }
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace vt::bench
