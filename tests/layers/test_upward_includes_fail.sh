#!/usr/bin/env bash
# A file that includes a header of a layer above its own, or an SDL or X11 header anywhere but in
# the sdl backend, does not compile. Each probe is one include line preprocessed with the command
# the build itself uses for that target's files (include_probes.py), so it checks the include
# path the target really has; headers the layer may use are reached the same way, so a probe fails
# for its include alone. <layer>_headers builds each header of a layer on its own with that path.
# Usage: test_upward_includes_fail.sh <cmake> <build folder> <source folder> ...
set -uo pipefail
build=$2 source=$3

# expect <outcome> <targets> <include>...: one probe per target (a space-separated list) and
# include; the outcome is "reaches", "missing" or "fenced" (see include_probes.py).
expect() {
  local outcome=$1 targets=$2 target include
  shift 2
  for target in $targets; do
    for include in "$@"; do echo "$outcome $target $include"; done
  done
}

probes() {
  # base: plain types, nothing of ours above it.
  expect reaches tw_base '"base/bytes.h"'
  expect missing tw_base '"kit/canvas.h"' '"platform/backend.h"' '"runtime/services_api.h"' \
    '"runtime/runtime.h"' '"game/globals.h"'
  # kit: the control kit over base.
  expect reaches "tw_kit tw_kit_headers" '"kit/canvas.h"' '"base/utf8.h"'
  expect missing "tw_kit tw_kit_headers" '"platform/backend.h"' '"runtime/services_api.h"' \
    '"runtime/runtime.h"' '"game/globals.h"'
  # services: the runtime folder's services, without the window runtime that shares the folder.
  expect reaches "tw_services tw_services_headers" '"runtime/services_api.h"' '"base/bytes.h"'
  expect missing "tw_services tw_services_headers" '"runtime/runtime.h"' '"runtime/testing.h"' \
    '"kit/canvas.h"' '"platform/backend.h"' '"game/globals.h"'
  # platform: the backend interface and both backends, over the kit.
  local platform="tw_platform tw_platform_headless tw_platform_sdl tw_platform_headers
    tw_platform_sdl_headers"
  expect reaches "$platform" '"platform/backend.h"' '"kit/canvas.h"'
  expect missing "$platform" '"runtime/services_api.h"' '"runtime/runtime.h"' '"game/globals.h"'
  # runtime: the window runtime, which knows the backend interface but not the backends.
  expect reaches "tw_runtime tw_runtime_headers" '"runtime/runtime.h"' '"runtime/services.h"' \
    '"platform/backend.h"' '"kit/canvas.h"'
  expect missing "tw_runtime tw_runtime_headers" '"platform/headless/headless_backend.h"' \
    '"platform/sdl/sdl_backend.h"' '"game/globals.h"'
  # game: the rules over the runtime and the kit's types; no backend.
  expect reaches "tw_game tw_game_headers" '"game/globals.h"' '"runtime/runtime.h"' \
    '"assets/embedded.h"'
  expect missing "tw_game tw_game_headers" '"platform/backend.h"' '"platform/sdl/sdl_backend.h"'
  # The executable's entry picks the sdl backend through its SDL-free header.
  expect reaches tarnwyld '"platform/sdl/sdl_backend.h"' '"game/program.h"'

  # SDL and X11 in every spelling: through SDL's own folder, through the system's folders, the
  # multiarch folder's own header, X11's extensions. Only the sdl backend reaches them.
  local display=('<SDL.h>' '<SDL_events.h>' '<SDL2/SDL.h>' '<SDL2/SDL_events.h>'
    '<SDL2/SDL_syswm.h>' '<SDL2/_real_SDL_config.h>' '<X11/Xlib.h>' '<X11/Xatom.h>'
    '<X11/extensions/XInput2.h>')
  expect fenced "tw_base tw_kit tw_kit_headers tw_services tw_services_headers tw_platform
    tw_platform_headless tw_platform_headers tw_runtime tw_runtime_headers tw_game
    tw_game_headers tarnwyld" "${display[@]}"
  expect reaches "tw_platform_sdl tw_platform_sdl_headers" "${display[@]}"
}

probes | python3 "$source/tests/layers/include_probes.py" "$build"
