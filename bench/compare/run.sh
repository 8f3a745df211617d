#!/usr/bin/env bash
# Runs the workloads as compiled game code (bench_compare) and as Lua 5.4 (workloads.lua) side by side,
# in interleaved rounds, and prints each workload's median times and the ratio Lua / ours (above 1:
# the compiled code is faster). Lua 5.4 is installed here when missing; it is a peer to measure
# against, never a dependency of the program or the tests.
#
#     bench/compare/run.sh [build folder, default build/test] [rounds, default 5]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build/test"}
rounds=${2:-5}
program="$build/bench/bench_compare"

if ! command -v lua5.4 >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends lua5.4
fi
if [ ! -x "$program" ]; then
  echo "No $program: build the bench_compare target first (cmake --build $build --target bench_compare)" >&2
  exit 1
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 0; round < rounds; round++)); do
  "$program" | sed 's/^/ours /' >>"$results"
  lua5.4 "$here/workloads.lua" | sed 's/^/lua /' >>"$results"
done

# Median of each (runner, workload); the answers must agree, or the comparison means nothing.
sort -k2,2 -k1,1 -k3,3g "$results" | awk -v rounds="$rounds" '
  { key = $2; times[$1, key, ++n[$1, key]] = $3; answer[$1, key] = $4; if (!(key in seen)) { seen[key] = 1; order[++count] = key } }
  function median(runner, key,   m) { m = n[runner, key]; return m % 2 ? times[runner, key, (m + 1) / 2] : (times[runner, key, m / 2] + times[runner, key, m / 2 + 1]) / 2 }
  END {
    printf "%-14s %12s %12s %8s   (median of %d rounds, processor seconds)\n", "workload", "ours", "lua5.4", "ratio", rounds
    for (i = 1; i <= count; i++) {
      key = order[i]; ours = median("ours", key); lua = median("lua", key)
      flag = answer["ours", key] == answer["lua", key] ? "" : "   answers differ: " answer["ours", key] " / " answer["lua", key]
      printf "%-14s %12.6f %12.6f %7.2fx%s\n", key, ours, lua, lua / ours, flag
    }
  }'
