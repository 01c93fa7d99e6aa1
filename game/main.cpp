#include "game/program.h"
#include "runtime/runtime.h"

int main() {
  int result = tw::ProgramMain();
  // The runtime runs the exit routines once the entry has returned.
  tw::RunExitRoutines();
  return result;
}
