// An animated picture on a real screen: the battle window as it looks during an attack, its
// beam looping, and nothing else going on (no Created handler, no input). tools/bench.sh reads
// this process's CPU time and wake-ups from /proc while it runs.
// Usage: animated_window [milliseconds]   Runs that long after its first frame, then prints
// the frames presented and the milliseconds they span.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/windows/windows.h"
#include "kit/template.h"
#include "platform/sdl/sdl_backend.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_first;
long g_presents = 0;
long g_run_ms = 4000;

std::vector<tw::WindowTemplate> Templates() {
  tw::WindowTemplate battle = tw::BattleWindowTemplate();
  battle.on_created = nullptr;
  for (tw::UnitTemplate& unit : battle.units) {
    if (unit.name == "进攻") unit.visible = true;
  }
  return {battle};
}

void OnPresent() {
  const Clock::time_point now = Clock::now();
  if (g_presents++ == 0) g_first = now;
  const double ms = std::chrono::duration<double, std::milli>(now - g_first).count();
  if (ms >= g_run_ms) {
    std::printf("%ld %.1f\n", g_presents - 1, ms);
    std::fflush(stdout);
    std::_Exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_run_ms = std::atol(argv[1]);
  tw::SetPresentHook(OnPresent);
  tw::SetBackendFactory(tw::CreateSdlBackend);
  tw::RuntimeInit(Templates);
  tw::LoadFirstWindow(tw::BattleWindow);
  tw::RunMessageLoop();
  return 1;
}
