#!/usr/bin/env bash
# Runs the workloads as compiled game code (bench_compare) and as Lua (workloads.lua, under Lua 5.4 and
# LuaJIT) side by side, in interleaved rounds, and prints each workload's median times and the ratios
# peer / ours (above 1: the compiled code is faster). Both are installed here when missing; they are
# peers to measure against, never dependencies of the program or the tests. All three run with the
# same environment, so the same allocator settings.
#
#     bench/compare/run.sh [build folder, default build/test] [rounds, default 5]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build/test"}
rounds=${2:-5}
program="$build/bench/bench_compare"

if ! command -v lua5.4 >/dev/null || ! command -v luajit >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends lua5.4 luajit
fi
if [ ! -x "$program" ]; then
  echo "No $program: build the bench_compare target first (cmake --build $build --target bench_compare)" >&2
  exit 1
fi

# The compiled code's memory manager keeps blocks up to 4 MB on the heap and 64 MB of its free end
# (mallopt at start-up); the peers get the same settings, or Lua's copying string build measures the
# system's page faults instead of the copies.
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4194304:glibc.malloc.trim_threshold=67108864

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 0; round < rounds; round++)); do
  "$program" | sed 's/^/ours /' >>"$results"
  lua5.4 "$here/workloads.lua" | sed 's/^/lua /' >>"$results"
  luajit "$here/workloads.lua" | sed 's/^/luajit /' >>"$results"
done

# Median of each (runner, workload); the answers must agree, or the comparison means nothing.
sort -k2,2 -k1,1 -k3,3g "$results" | awk -v rounds="$rounds" '
  { key = $2; times[$1, key, ++n[$1, key]] = $3; answer[$1, key] = $4; if (!(key in seen)) { seen[key] = 1; order[++count] = key } }
  function median(runner, key,   m) { m = n[runner, key]; return m % 2 ? times[runner, key, (m + 1) / 2] : (times[runner, key, m / 2] + times[runner, key, m / 2 + 1]) / 2 }
  END {
    printf "%-14s %12s %12s %12s %8s %8s   (median of %d rounds, processor seconds)\n", "workload", "ours", "lua5.4", "luajit", "lua5.4/", "luajit/", rounds
    for (i = 1; i <= count; i++) {
      key = order[i]; ours = median("ours", key); lua = median("lua", key); jit = median("luajit", key)
      flag = answer["ours", key] == answer["lua", key] ? "" : "   answers differ: " answer["ours", key] " / " answer["lua", key]
      printf "%-14s %12.6f %12.6f %12.6f %7.2fx %7.2fx%s\n", key, ours, lua, jit, lua / ours, jit / ours, flag
    }
  }'
