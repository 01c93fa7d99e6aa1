#!/usr/bin/env bash
# Each layer includes only what lies below it: base nothing of ours, the services no window or
# kit, the kit no runtime, platform or SDL, the backends' shared part no SDL, the game no platform (but the
# executable's entry, which picks the backend) and no third-party header; every quoted include is
# named from the source root. The include path of each layer's target holds the same line; this
# also covers what the compiler finds beside a file before it looks at the path.
# Usage: test_layer_includes.sh <cmake> <build folder> <source folder> ...
set -uo pipefail
cd "$3" || exit 1
status=0
# forbid <what> <pattern> <file>...: fails on every include line of the files matching pattern.
forbid() {
  local what=$1 pattern=$2
  shift 2
  local hits
  hits=$(grep -HnE "^#include [<\"]($pattern)" "$@" 2>/dev/null)
  [[ -z $hits ]] || { echo "FAIL: $what:"; echo "$hits"; status=1; }
}
forbid "base includes a layer above it" 'kit/|runtime/|platform/|game/' base/*
services=$(ls runtime/*.h runtime/*.cpp | grep -vE '/(window_[^/]*|runtime\.h|testing\.h)$')
forbid "services include a window or kit header" 'kit/|platform/|game/|runtime/(runtime|testing)\.h' $services
forbid "the kit includes a layer above it or SDL" 'runtime/|platform/|game/|SDL' kit/*
forbid "the backend interface or headless backend includes SDL or X11" 'runtime/|game/|SDL|X11/' \
  platform/*.* platform/headless/*
forbid "the runtime includes the game or SDL" 'game/|SDL' runtime/*
game=$(find game -name '*.h' -o -name '*.cpp' | grep -v '^game/main\.cpp$')
forbid "the game includes a backend or a third-party header" \
  'platform/|SDL|X11/|curl/|jpeglib|png\.h|gif_lib|iconv|ft2build|freetype|fontconfig' $game
# A source file's own folder is searched before any include path, and a "../" climbs out of a
# folder on it: either would reach a header that the layer's include root leaves out (runtime.h
# beside a service, ../SDL2/SDL.h beside a library's own folder).
layers=$(find base kit runtime platform game -name '*.h' -o -name '*.cpp')
unrooted=$({
  grep -HnE '^#include "' $layers | grep -vE ':#include "(base|kit|runtime|platform|game|assets)/'
  grep -HnE '^#include [<"][^">]*\.\./' $layers
} | sort -u)
[[ -z $unrooted ]] ||
  { echo "FAIL: an include not named from the source root:"; echo "$unrooted"; status=1; }
((status == 0)) && echo "PASS: every layer includes only what lies below it"
exit $status
