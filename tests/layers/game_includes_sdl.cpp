// Built only by test_game_cannot_include_sdl.sh, with the game's include path, to show that a
// game file cannot reach SDL: this include must fail.
#include <SDL.h>
