#!/usr/bin/env bash
# Builds and runs every test: installs the missing Debian packages, then
#   1. the normal build with warnings as errors: unit, kit, runtime, game and real-window
#      (Xvfb) tests;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the unit, kit and runtime suites built with ThreadSanitizer;
#   4. the fuzz targets (clang, libFuzzer) for a short fixed budget each.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/ensure-packages.sh"

echo "== Build and test (warnings as errors)"
mkdir -p "$root/build-test"
"$root/tools/build.sh" "$root/build-test" -DTW_WERROR=ON
# The real-window tests run on their own afterwards: they wait on a real X server and a busy
# machine only slows them down.
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs" -LE xvfb
ctest --test-dir "$root/build-test" --output-on-failure -j2 -L xvfb

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
mkdir -p "$root/build-asan"
"$root/tools/build.sh" "$root/build-asan" -DTW_WERROR=ON -DTW_SANITIZE=ON -DTW_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tools/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -LE xvfb

echo "== Unit, kit and runtime suites with ThreadSanitizer"
# Every thread the program starts runs in these suites: the start-up threads (the repaint test
# whose display opens with the first window), the bands of a picture's scaling, and fetches
# against the tests' loopback server. The game suite drives the same threads over more pictures
# at several times the cost of the other three, so it runs in the other two builds only.
mkdir -p "$root/build-tsan"
"$root/tools/build.sh" "$root/build-tsan" -DTW_WERROR=ON -DTW_TSAN=ON -DTW_BENCH=OFF -- \
  service_tests kit_tests runtime_tests ini_writer
# Reports go to stdout: the test harness takes stderr for the error log it checks.
TSAN_OPTIONS=halt_on_error=1:log_path=stdout \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j"$jobs" -L 'unit|kit|runtime'

echo "== Fuzz targets, short runs"
"$root/tools/fuzz.sh" short
