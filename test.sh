#!/usr/bin/env bash
# Builds and runs every test: once optimised, once under AddressSanitizer and UBSan; and gives each fuzz
# target a short run over its corpus.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
jobs="$(nproc)"

configure_and_build() {
  local build="$1"; shift
  # Test trees keep line tables only: what a backtrace or a sanitizer's report reads.
  "$top/scripts/configure.sh" "$build" -DVEL_LINE_TABLES_ONLY=ON "$@"
  cmake --build "$build" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

optimised="$top/build/test"
sanitized="$top/build/asan"
fuzzing="$top/build/fuzz"
configure_and_build "$optimised" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The fuzz targets build with clang and run beside everything below, at the lowest priority: they take
# the cores that the tests and the sanitizer build leave idle, and the rest at the end.
# They run the optimised tree's source writers rather than compile their own under the checks.
mkdir -p "$fuzzing"
VEL_GENERATORS_FROM="$optimised" nice -n 19 "$top/scripts/fuzz.sh" "$fuzzing" > "$fuzzing/fuzz.log" 2>&1 &
fuzz=$!
# The optimised tests run while the sanitizer tree builds: the last long tests of one and the last
# long compile steps of the other no longer leave cores idle. The build's lines go to a file, so the
# tests' lines stay readable; a failed build prints its end.
run_tests "$optimised" &
optimised_tests=$!
mkdir -p "$sanitized"
if ! configure_and_build "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_BUILD_BENCH=OFF \
    > "$sanitized/build.log" 2>&1; then
  tail -n 60 "$sanitized/build.log"
  wait "$optimised_tests" || true
  echo "The sanitizer tree did not build (its whole log: $sanitized/build.log)." >&2
  exit 1
fi
echo "The sanitizer tree is built."
wait "$optimised_tests"
sanitized_tests=0
run_tests "$sanitized" || sanitized_tests=$?
if ! wait "$fuzz"; then
  tail -n 60 "$fuzzing/fuzz.log"
  echo "The fuzz targets did not build or found a fault (their whole log: $fuzzing/fuzz.log)." >&2
  exit 1
fi
grep '^fuzz_' "$fuzzing/fuzz.log"
exit "$sanitized_tests"
