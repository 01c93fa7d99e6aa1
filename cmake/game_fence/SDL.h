// Put first on the game's include path so that a rule file cannot reach SDL: the game talks to
// the display only through the runtime.
#error "game code does not include SDL; go through runtime/runtime.h"
