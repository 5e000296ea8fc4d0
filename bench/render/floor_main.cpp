// The floor alone, as its own process (for whole-process figures such as the resident
// set): the triangles bench_frame saved, drawn for `seconds`.
//   render_floor TRIANGLES WIDTH HEIGHT SECONDS
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/render/floor_scene.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: render_floor TRIANGLES WIDTH HEIGHT SECONDS\n");
    return 2;
  }
  vt::bench::FloorTriangles tris;
  if (!vt::bench::LoadTriangles(argv[1], tris)) {
    std::fprintf(stderr, "render_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "render_floor: %s\n", SDL_GetError());
    return 1;
  }
  vt::bench::FloorScene floor;
  std::string error;
  if (!floor.Open(std::atoi(argv[2]), std::atoi(argv[3]), 0, tris, error)) {
    std::fprintf(stderr, "render_floor: %s\n", error.c_str());
    return 1;
  }
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::atof(argv[4]) * 1000);
  int frames = 0;
  for (bool open = true; open && SDL_GetTicks64() < end; ++frames) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) open = false;
    floor.Frame();
    SDL_Delay(16);  // about the game's 60 frames a second
  }
  std::printf("render_floor: %d frames\n", frames);
  floor.Close();
  SDL_Quit();
  return 0;
}
