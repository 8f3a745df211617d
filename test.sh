#!/usr/bin/env bash
# Builds and runs every test: once optimised, once under AddressSanitizer and UBSan; and gives each fuzz
# target a short run over its corpus. A failure in one part does not stop the others: each runs to its
# end, every failure is listed together at the end, and the command then fails.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
jobs="$(nproc)"

configure_and_build() {
  local build="$1"; shift
  # Test trees keep line tables only: what a backtrace or a sanitizer's report reads. A warning fails their
  # build, so none lands; play.sh's tree only prints those a newer compiler adds.
  # Called where its failure is listed rather than stops the script, so `set -e` does not hold inside.
  "$top/scripts/configure.sh" "$build" -DVEL_LINE_TABLES_ONLY=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" &&
    cmake --build "$build" -j "$jobs"
}

# Runs a tree's tests; their lines also go to <tree>/ctest.log, which the summary reads.
run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300 2>&1 | tee "$1/ctest.log"
}

# What failed in a tree's test run: the ctest tests that failed and the GoogleTest tests inside them.
report_tests() {
  echo "== $1 ($2) failed:"
  sed -n '/^The following tests FAILED:/,$p' "$2/ctest.log" | grep -E '^\s+[0-9]+ - ' || true
  grep -oE '^\[  FAILED  \] [^ ,]+\.[^ ,]+' "$2/ctest.log" | sort -u || true
}
# What stopped a build: its failed step and the step's first error on (scripts/log-report.sh).
report_log() {
  echo "== $1 ($2):"
  "$top/scripts/log-report.sh" build "$2"
}
# What failed in the fuzz run: each failing target's report (scripts/fuzz.sh indents it under a line naming
# the target), or what stopped their build where no target got to run.
report_fuzz() {
  if grep -q '^fuzz_[^ ]* found a fault' "$1"; then
    echo "== The fuzz targets that found a fault (their logs beside $1):"
    awk '/^fuzz_[^ ]* found a fault/ { shown = 1; print; next }
         shown && /^  / { print; next }
         { shown = 0 }' "$1"
  else
    report_log "The fuzz targets did not build" "$1"
  fi
}

optimised="$top/build/test"
sanitized="$top/build/asan"
fuzzing="$top/build/fuzz"
mkdir -p "$optimised" "$sanitized" "$fuzzing"
# Its lines are shown as it builds and kept in build/test/build.log, whose first error the list of failures
# shows.
optimised_built=true
configure_and_build "$optimised" -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1 | tee "$optimised/build.log" ||
  optimised_built=false
# The other two run the optimised tree's source writers (the game's package first) rather than compile
# their own under the checks; where that tree did not build, each builds its own.
generators=""
$optimised_built && generators="$optimised"
# The fuzz targets build with clang and run beside everything below, at the lowest priority: they take
# the cores that the tests and the sanitizer build leave idle, and the rest at the end.
VEL_GENERATORS_FROM="$generators" nice -n 19 "$top/scripts/fuzz.sh" "$fuzzing" > "$fuzzing/fuzz.log" 2>&1 &
fuzz=$!
# The optimised tests run while the sanitizer tree builds: the last long tests of one and the last
# long compile steps of the other no longer leave cores idle. The build's lines go to a file, so the
# tests' lines stay readable.
if $optimised_built; then
  run_tests "$optimised" &
  optimised_tests=$!
fi
sanitized_built=true
# Its own packer is still built for the tests that run it, but with the optimised tree's it no longer
# holds up the game's code.
configure_and_build "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_BUILD_BENCH=OFF \
  -DVEL_GENERATORS_FROM="$generators" \
  > "$sanitized/build.log" 2>&1 || sanitized_built=false
$sanitized_built && echo "The sanitizer tree is built."
optimised_passed=true sanitized_passed=true fuzz_passed=true
if $optimised_built; then
  wait "$optimised_tests" || optimised_passed=false
fi
if $sanitized_built; then
  run_tests "$sanitized" || sanitized_passed=false
fi
wait "$fuzz" || fuzz_passed=false
$fuzz_passed && grep '^fuzz_' "$fuzzing/fuzz.log"

if $optimised_built && $optimised_passed && $sanitized_built && $sanitized_passed && $fuzz_passed; then
  echo "Every test passed."
  exit 0
fi
echo
echo "Failures:"
$optimised_built || report_log "The optimised tree did not build" "$optimised/build.log"
$optimised_passed || report_tests "The optimised tests" "$optimised"
$sanitized_built || report_log "The sanitizer tree did not build" "$sanitized/build.log"
$sanitized_passed || report_tests "The sanitizer tests" "$sanitized"
$fuzz_passed || report_fuzz "$fuzzing/fuzz.log"
exit 1
