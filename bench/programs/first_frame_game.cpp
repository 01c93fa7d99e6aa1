// The real game from process start to its first frame: the game's own entry, ended the moment
// the start window's first canvas has been presented. tools/bench.sh times the whole process
// against empty_sdl_frame.
#include <cstdlib>

#include "game/program.h"
#include "platform/sdl/sdl_backend.h"
#include "runtime/testing.h"

int main() {
  // _Exit, not exit: the floor does not tear SDL down either, and teardown is not start-up.
  tw::SetPresentHook([] { std::_Exit(0); });
  tw::SetBackendFactory(tw::CreateSdlBackend);
  tw::ProgramMain();
  // Reaching this means no frame was ever presented.
  return 1;
}
