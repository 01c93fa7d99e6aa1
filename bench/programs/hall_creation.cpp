// Hall creation on a real screen: with the start window up, as after a press of 开始游戏, the
// hall is loaded again and again; each run is timed from the call to the moment the hall's
// first canvas has been presented and its window shown. The hall's Created handler runs inside
// that span, reading the save files beside the executable and fetching the avatar (tools/bench.sh
// points http_proxy at a loopback server). Between runs the hall is destroyed, so its pictures
// are decoded afresh each time.
// Usage: hall_creation [runs]   Prints one line per run: the microseconds it took.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/globals.h"
#include "game/windows/windows.h"
#include "platform/sdl/sdl_backend.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_last_present;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  tw::SetPresentHook([] { g_last_present = Clock::now(); });
  tw::SetBackendFactory(tw::CreateSdlBackend);
  tw::RuntimeInit(tw::GameWindowTemplates);
  tw::InitGlobals();
  tw::LoadFirstWindow(tw::StartWindow);
  tw::DelayPumpingEvents(100);
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    g_last_present = {};
    if (!tw::LoadWindow(tw::HallWindow) || !tw::IsWindowShown(tw::HallWindow) ||
        g_last_present < start) {
      std::fprintf(stderr, "the hall did not come up\n");
      return 1;
    }
    std::printf("%.1f\n",
                std::chrono::duration<double, std::micro>(g_last_present - start).count());
    std::fflush(stdout);
    tw::DestroyWindowDeferred(tw::HallWindow);
    // Serves the destruction and lets the X server settle before the next run.
    tw::DelayPumpingEvents(30);
    if (tw::IsWindowLoaded(tw::HallWindow)) {
      std::fprintf(stderr, "the hall did not go away\n");
      return 1;
    }
  }
  std::_Exit(0);
}
