#!/usr/bin/env bash
# The renderer batch benchmark beside LÖVE's bunnymark, on all cores and then pinned to two.
# usage: bench/renderer_batch.sh BUILD_DIR [FRAMES] [ROUNDS]
set -uo pipefail
build=${1:?build directory}
shift
program="$build/bench/bench_renderer_batch"
echo "== all cores"
"$program" "$@"
echo "== 2 cores"
LP_NUM_THREADS=2 taskset -c 0,1 "$program" "$@"
