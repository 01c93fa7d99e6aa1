// The floor for the hall's memory: an empty borderless SDL2 window of the hall's size, shown
// through its window surface like the game's, holding the hall's pictures decoded.
// Usage: hall_pictures_window <map picture> <avatar>
// Prints the process's peak resident size in kB, then the decoded pictures' bytes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/programs/hall_pictures.h"
#include "kit/picture.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <map picture> <avatar>\n", argv[0]);
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 3;
  SDL_StopTextInput();
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 951,
                                        647, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) return 4;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 5;

  std::vector<tw::Picture> decoded;
  std::size_t bytes = 0;
  for (const auto& picture_bytes : tw::bench::HallPictures(argv[1], argv[2])) {
    decoded.push_back(tw::DecodePicture(picture_bytes));
    for (const auto& frame : decoded.back().frames) bytes += frame.pixels.size() * 4;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x30, 0x60, 0x90));
  SDL_UpdateWindowSurface(window);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  std::printf("%ld\n%zu\n", tw::bench::PeakResidentKb(), bytes);
  std::fflush(stdout);
  std::_Exit(0);
}
