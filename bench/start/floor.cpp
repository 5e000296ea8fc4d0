// The floor for the game's start: the least a program must do to show a window with one
// GL frame in it, set up as the game sets up its own (GL 3.3 core, double buffered, no
// depth, created hidden and shown with its first frame). It then clears and swaps at about
// 60 frames a second until asked to quit, so its resident set can be read too.
// VT_FIRST_FRAME_FD and VT_WINDOW are read as the game reads them.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
// The moments the game marks too, so that bench_start can set its phases beside these.
std::string gMarks;
void Mark(const char* phase) { gMarks += std::string("mark ") + phase + " " + std::to_string(NowNs()) + "\n"; }
}  // namespace

int main(int, char**) {
  Mark("main");
  int w = 540, h = 960;
  if (const char* size = std::getenv("VT_WINDOW")) std::sscanf(size, "%dx%d", &w, &h);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bench_start_floor: %s\n", SDL_GetError());
    return 1;
  }
  Mark("video");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window) Mark("window");
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "bench_start_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(1);
  Mark("context");
  bool shown = false;
  for (bool running = true; running;) {
    const Uint32 start = SDL_GetTicks();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    glClearColor(0.2f, 0.5f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!shown) Mark("drawn");
    SDL_GL_SwapWindow(window);
    if (!shown) {
      SDL_ShowWindow(window);
      shown = true;
      if (const char* fd = std::getenv("VT_FIRST_FRAME_FD")) {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const std::string line = gMarks + "cpu " + std::to_string(int64_t{cpu.tv_sec} * 1000000000 + cpu.tv_nsec) +
                                 "\nshown " + std::to_string(NowNs()) + "\n";
        if (write(std::atoi(fd), line.data(), line.size()) < 0) std::perror("bench_start_floor: mark");
        close(std::atoi(fd));
      }
    }
    const Uint32 spent = SDL_GetTicks() - start;
    if (spent < 16) SDL_Delay(16 - spent);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
