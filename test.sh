#!/usr/bin/env bash
# Builds and runs every test: the whole-program tests optimised, the others under AddressSanitizer and UBSan.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
jobs="$(nproc)"

run_tests() {
  local build="$1"; shift
  # Test trees keep line tables only: what a backtrace or a sanitizer's report reads.
  "$top/scripts/configure.sh" "$build" -DVEL_LINE_TABLES_ONLY=ON "$@"
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
}

# Each test is built and run once. The whole-program tests run the game optimised: their plays draw
# thousands of frames, which the sanitizers would make several times slower. Every other test runs under the
# sanitizers, where the code they reach is checked for memory and undefined-behaviour faults.
run_tests "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_TEST_ROOTS=program
run_tests "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_BUILD_BENCH=OFF \
  "-DVEL_TEST_ROOTS=engine;host;game;tools"
