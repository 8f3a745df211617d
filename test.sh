#!/usr/bin/env bash
# Builds and runs every test: once optimised, once under AddressSanitizer and UBSan.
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

run_tests "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_BUILD_BENCH=OFF
