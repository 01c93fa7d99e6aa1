// Built only by test_game_cannot_include_sdl.sh, with the game's include path, to show that a
// game file cannot reach SDL by its folder's name either: this include must fail.
#include <SDL2/SDL.h>
