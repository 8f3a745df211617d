#!/usr/bin/env bash
# Start-up of the real program to its first presented frame beside LÖVE's bunnymark (no sprites, one
# frame) in the same run, on one Xvfb display: interleaved rounds, the median wall time from each
# process's start to the return of its first SDL_GL_SwapWindow (a preloaded library of the bench notes
# it, in both programs alike), its peak resident memory, and the ratios ours / LÖVE. A third run each round times the
# phases of ours from the lines of its start-up log as they arrive, to show where the time goes. Given a
# baseline build, it runs in the same rounds (the two builds alternate which goes first) and the ratios
# ours / baseline follow. LÖVE and Xvfb are installed when missing; they are peers to measure against,
# never dependencies of the program or the tests; the bunnymark is looked for as bench/peers.sh says.
#
#     bench/startup.sh [build folder, default build/test] [rounds, default 7] [baseline build folder]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-"$here/../build/test"}" && pwd)
rounds=${2:-7}
baseline=""
[ -n "${3:-}" ] && baseline=$(cd "$3" && pwd)
source "$here/peers.sh"
peer=$(find_peer love-bunnymark)
for program in "$build/brisella" ${baseline:+"$baseline/brisella"}; do
  [ -x "$program" ] || { echo "startup.sh: no built program $program" >&2; exit 1; }
done

if ! command -v love >/dev/null || ! command -v xvfb-run >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends love xvfb xauth
fi
if ! command -v love >/dev/null || ! command -v xvfb-run >/dev/null; then
  echo "startup.sh: LÖVE (Debian package love) and xvfb-run (xvfb) are needed and could not be installed" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/first_present.so" "$here/startup/first_present.c" -ldl
# Wall time in nanoseconds from just before the process to its first present (time's own figure has
# 10 ms steps, too coarse for a difference of a few milliseconds); peak memory from time.
cat >"$work/rounds.sh" <<'ROUNDS'
set -u
measure() { # name, command...
  local name=$1 start
  shift
  rm -f "$work/presented"
  start=$(date +%s%N)
  FIRST_PRESENT_FILE="$work/presented" LD_PRELOAD="$work/first_present.so" \
    /usr/bin/time -f "%M" -o "$work/memory" "$@" >/dev/null 2>&1
  [ -s "$work/presented" ] || { echo "startup.sh: $name presented no frame" >&2; exit 1; }
  echo "$name $((($(cat "$work/presented") - start) / 1000)) $(tail -n 1 "$work/memory")" >>"$work/times"
}
start_up() { # name, build
  VEL_TEST=1 VEL_TEST_FRAMES=1 VEL_AUDIO=none XDG_DATA_HOME="$work" measure "$1" "$2/brisella"
  VEL_TEST=1 VEL_TEST_FRAMES=1 VEL_AUDIO=none XDG_DATA_HOME="$work" python3 "$work/phases.py" "$2/brisella" >>"$work/phases_$1"
}
for ((round = 0; round < rounds; round++)); do
  if [ -z "$baseline" ]; then
    start_up ours "$build"
  elif ((round % 2)); then
    start_up baseline "$baseline"
    start_up ours "$build"
  else
    start_up ours "$build"
    start_up baseline "$baseline"
  fi
  measure love love "$peer" 0 1 draw 0
done
ROUNDS
# The start-up log lines (printed with -debugoutput) that open each phase, in order; a phase lasts until
# the next one opens.
cat >"$work/phases.py" <<'PHASES'
import subprocess, sys, time
marks = [("before the window", None), ("window and GL context", "CreateWindowEx"),
         ("device and package", "Init Graphics"), ("game's start-up scripts", "Script_Prepare()"),
         ("rest of the preparation", "TimeLine_Prepare()"), ("first room's start", "Run_Start"),
         ("first frame, its pacing wait included", "Entering main loop."), ("shutdown", "minFPS")]
start = time.monotonic()
seen = {}
program = subprocess.Popen([sys.argv[1], "-debugoutput", "/dev/null"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for line in program.stdout:
    text = line.decode(errors="replace")
    for name, mark in marks:
        if mark and name not in seen and text.startswith(mark):
            seen[name] = time.monotonic() - start
program.wait()
times = [0.0] + [seen.get(name) for name, mark in marks[1:]] + [time.monotonic() - start]
if None not in times:
    print(" ".join("%.1f" % ((times[i + 1] - times[i]) * 1000) for i in range(len(marks))))
PHASES
touch "$work/phases_ours" "$work/phases_baseline"
export work build baseline peer rounds
xvfb-run -a -s '-screen 0 1280x720x24' bash "$work/rounds.sh"

awk '
  { n[$1]++; t[$1, n[$1]] = $2; m[$1, n[$1]] = $3 }
  function median(a, who,   i, j, k, v, c) {
    c = n[who]; for (i = 1; i <= c; i++) v[i] = a[who, i]
    for (i = 2; i <= c; i++) { k = v[i]; for (j = i - 1; j >= 1 && v[j] > k; j--) v[j + 1] = v[j]; v[j + 1] = k }
    return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
  }
  END {
    ot = median(t, "ours"); lt = median(t, "love"); om = median(m, "ours"); lm = median(m, "love")
    printf "start-up to the first presented frame: ours %.3f s, LÖVE %.3f s, ratio %.2fx (median of %d rounds)\n", ot / 1e6, lt / 1e6, ot / lt, n["ours"]
    printf "peak resident memory: ours %.1f MB, LÖVE %.1f MB, ratio %.2fx\n", om / 1024, lm / 1024, om / lm
    if (n["baseline"]) {
      bt = median(t, "baseline"); bm = median(m, "baseline")
      printf "baseline start-up: %.3f s, ratio to LÖVE %.2fx; ours / baseline %.2fx\n", bt / 1e6, bt / lt, ot / bt
      printf "baseline peak resident memory: %.1f MB; ours / baseline %.2fx\n", bm / 1024, om / bm
    }
  }' "$work/times"
awk '
  BEGIN { split("before the window|window and GL context|device and package|game'"'"'s start-up scripts|rest of the preparation|first room'"'"'s start|first frame, its pacing wait included|shutdown", names, "|") }
  function median(who, i,   c, r, x, y, k, a) {
    c = 0; for (r = 1; r <= rows[who]; r++) a[++c] = v[who, i, r]
    for (x = 2; x <= c; x++) { k = a[x]; for (y = x - 1; y >= 1 && a[y] > k; y--) a[y + 1] = a[y]; a[y + 1] = k }
    return c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
  }
  { who = FILENAME ~ /baseline$/ ? "baseline" : "ours"; rows[who]++; for (i = 1; i <= NF; i++) v[who, i, rows[who]] = $i }
  END {
    if (!rows["ours"]) { print "phases of ours: no complete start-up log"; exit }
    both = rows["baseline"] > 0
    printf "phases of ours%s (median ms of %d runs, timed from the start-up log as it arrives):\n", both ? " and the baseline" : "", rows["ours"]
    for (i = 1; i <= 8; i++) {
      if (both) printf "  %-40s %7.1f %7.1f\n", names[i], median("ours", i), median("baseline", i)
      else printf "  %-40s %7.1f\n", names[i], median("ours", i)
    }
  }' "$work/phases_ours" "$work/phases_baseline"
