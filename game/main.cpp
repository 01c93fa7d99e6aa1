#include "game/program.h"
#include "platform/sdl/sdl_backend.h"
#include "runtime/runtime.h"

int main() {
  // The executable is the one place that picks real windows; tests run the same entry headless.
  tw::SetBackendFactory(tw::CreateSdlBackend);
  int result = tw::ProgramMain();
  // The runtime runs the exit routines once the entry has returned.
  tw::RunExitRoutines();
  return result;
}
