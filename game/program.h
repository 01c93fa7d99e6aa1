#pragma once

namespace tw {

// The game's entry: initialises the runtime, registers the exit routine, shows the start
// window and runs the message loop. Returns 0 when the last window has gone.
int ProgramMain();

}  // namespace tw
