// The floor for start to first frame: the least an SDL2 program does to show one frame in a
// borderless 525 x 424 window, set up the way the game's SDL backend sets up its windows (the
// same hints, a hidden window shown after its first present, the window surface, no renderer).
// With --wait it stays up afterwards, waiting for events as an idle program should: the floor
// for a shown window's idle CPU, and, given another size (--wait 951 647), for a window the
// pointer moves across.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool wait = argc > 1 && std::strcmp(argv[1], "--wait") == 0;
  const int width = argc > 3 ? std::atoi(argv[2]) : 525, height = argc > 3 ? std::atoi(argv[3]) : 424;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_StopTextInput();
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) return 3;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 4;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x30, 0x60, 0x90));
  SDL_UpdateWindowSurface(window);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  if (wait) {
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
      if (event.type == SDL_QUIT) break;
    }
  }
  // Ends like first_frame_game: at once, without tearing SDL down.
  std::_Exit(0);
}
