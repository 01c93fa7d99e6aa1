#!/usr/bin/env bash
# The headless test programs need no display library: readelf -d lists neither SDL2, SDL2_ttf
# nor X11 among the libraries each asks the loader for.
# Usage: test_headless_programs_need_no_display.sh <cmake> <build folder> <source folder> <program>...
set -uo pipefail
shift 3
(($#)) || { echo "FAIL: no programs to look at"; exit 1; }
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | grep '(NEEDED)')
  [[ -n $needed ]] || { echo "FAIL: readelf lists nothing for $program"; status=1; continue; }
  display=$(grep -E 'lib(SDL2|X11)' <<<"$needed")
  [[ -z $display ]] || { echo "FAIL: $(basename "$program") needs:"; echo "$display"; status=1; }
done
((status == 0)) && echo "PASS: $# headless programs, no display library"
exit $status
