#!/usr/bin/env bash
# fuzz.sh <build folder> [runs]: builds the fuzz targets with clang, libFuzzer and the sanitizers, and runs
# each over its corpus in tests/data/fuzz/<target>/ for a bounded number of inputs (default 500): a
# smoke run that shows the targets build and that the corpus and its first mutations find nothing.
# A finding is written under <build folder>/fuzz_findings/ and fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
runs="${2:-500}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Only what the targets link: no tests, benchmarks, game or program. VEL_GENERATORS_FROM may name a built
# tree whose source writers this one runs: built here, they would be compiled under the checks for nothing.
# A warning fails the build, as in the test trees.
CC=clang CXX=clang++ "$top/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON \
  -DVEL_SHARED_ENGINE=OFF -DVEL_LINE_TABLES_ONLY=ON -DVEL_BUILD_FUZZ=ON -DVEL_BUILD_TESTS=OFF \
  -DVEL_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVEL_GENERATORS_FROM="${VEL_GENERATORS_FROM:-}"
cmake --build "$build" -j "$jobs" --target fuzz_targets

findings="$build/fuzz_findings"
rm -rf "$build/fuzz_corpus" "$findings"
mkdir -p "$findings"
# UBSan's report gives its stack too, as the other sanitizers' and libFuzzer's do.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"
status=0
pids=()
names=()
for corpus in "$top"/tests/data/fuzz/*/; do
  name="$(basename "$corpus")"
  # New inputs go to the build tree's corpus; the repository's stays as it is.
  mkdir -p "$build/fuzz_corpus/$name"
  "$build/tools/packer/fuzz_$name" -runs="$runs" -rss_limit_mb=2048 -artifact_prefix="$findings/$name-" \
    "$build/fuzz_corpus/$name" "$corpus" > "$build/fuzz_$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
# A target that found a fault: a line naming it, then its report (scripts/log-report.sh) indented under
# it, so that a list of failures can show each target's lines apart (test.sh's does).
for i in "${!pids[@]}"; do
  log="$build/fuzz_${names[$i]}.log"
  if wait "${pids[$i]}"; then
    echo "fuzz_${names[$i]}: $(grep -Eo 'Done [0-9]+ runs' "$log" || echo done)"
  else
    status=1
    echo "fuzz_${names[$i]} found a fault; its report (the whole log: $log):"
    "$top/scripts/log-report.sh" fuzz "$log" | sed 's/^/  /'
  fi
done
exit $status
