#!/usr/bin/env bash
# The game's speed and memory where the player feels them. First start-up to the first presented frame
# beside LÖVE's bunnymark (bench/startup.sh); then the whole recorded game (NEW GAME, the six courses,
# the ending, back to the title: the recorded-play tests' own scripts) played headless on the virtual
# clock: its ms a frame per course and over the whole game with every frame drawn, in wall time and in
# the processor time of all its threads beside it, the share of frames over 16.7 ms, the drawing's share
# (against the same play with no frame drawn), and the resident size per course, at the first frame, at
# its peak and back at the title. With --cores, everything (the programs, their display, the bench's
# reader) runs on those cores only, as on a machine that has that many. Given a baseline build, both play
# in the same rounds, taking turns at going first, and the tables show ratios after / before over the
# frames both play alike only: the room and the heroine's place are held side by side on every frame, and
# where the builds part is named. A baseline build with a bench_game_plays of its own plays its own tree's
# recorded game instead, each span timed from its own first frame. Medians of the rounds; a ratio is the
# median of the rounds' own ratios, each round's printed beside it. Each build has a shader cache of its
# own, filled by an uncounted round on the bench's cores before the counted ones. A whole-game round takes
# three (quiet) to ten (loaded) minutes a build with the software driver; --window times only each
# course's first frames, each course played from the title on its own. Run one bench at a time on a
# machine: two at once slow each other.
#
#     bench/game.sh [--rounds N (5)] [--window FRAMES] [--startup-rounds N (15, 0: none)] [--cores LIST]
#                   BUILD [BASELINE]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage="usage: bench/game.sh [--rounds N] [--window FRAMES] [--startup-rounds N] [--cores LIST] BUILD [BASELINE_BUILD]"
rounds=5
window=""
startup_rounds=15
cores=""
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
  --rounds) rounds=${2:?$usage} && shift 2 ;;
  --window) window=${2:?$usage} && shift 2 ;;
  --startup-rounds) startup_rounds=${2:?$usage} && shift 2 ;;
  --cores) cores=${2:?$usage} && shift 2 ;;
  -*) echo "$usage" >&2 && exit 2 ;;
  *) builds+=("$1") && shift ;;
  esac
done
[ ${#builds[@]} -ge 1 ] && [ ${#builds[@]} -le 2 ] || { echo "$usage" >&2 && exit 2; }
for number in "$rounds" "$startup_rounds" ${window:+"$window"}; do
  [[ "$number" =~ ^[0-9]+$ ]] || { echo "game.sh: \"$number\" is not a count" >&2 && exit 2; }
done
[ "$rounds" -ge 1 ] || { echo "game.sh: at least one round" >&2 && exit 2; }
if [ -n "$cores" ]; then
  [[ "$cores" =~ ^[0-9]+([,-][0-9]+)*$ ]] || { echo "game.sh: \"$cores\" is not a list of cores such as 2,3" >&2 && exit 2; }
  taskset -cp "$cores" $$ >/dev/null || { echo "game.sh: cannot run on cores $cores" >&2 && exit 1; }
  echo "== on cores $cores ($(nproc) of them); load average $(cut -d' ' -f1-3 /proc/loadavg)"
fi

for i in "${!builds[@]}"; do
  [ -d "${builds[$i]}" ] || { echo "game.sh: no build folder ${builds[$i]}" >&2 && exit 1; }
  builds[$i]=$(cd "${builds[$i]}" && pwd)
  for program in brisella tools/playback/playback; do
    [ -x "${builds[$i]}/$program" ] || { echo "game.sh: ${builds[$i]} has no built $program" >&2 && exit 1; }
  done
done
# The plays come from this tree's test scripts, written by its own bench_game_plays (the build measured
# may be an older tree without it).
plays_tool=""
for candidate in "${builds[0]}/bench/bench_game_plays" "$here/../build/test/bench/bench_game_plays"; do
  [ -x "$candidate" ] && plays_tool=$candidate && break
done
[ -n "$plays_tool" ] || {
  echo "game.sh: bench_game_plays is not built (cmake --build build/test --target bench_game_plays)" >&2
  exit 1
}

if [ "$startup_rounds" -gt 0 ]; then
  echo "== start-up to the first presented frame beside LÖVE's bunnymark (ours = ${builds[0]})"
  bash "$here/startup.sh" "${builds[0]}" "$startup_rounds" ${builds[1]:+"${builds[1]}"}
fi

plays=$(mktemp -d)
trap 'rm -rf "$plays"' EXIT
mkdir "$plays/after"
"$plays_tool" "$plays/after" ${window:+"$window"} >"$plays/after/plan.txt"
baseline_plays=()
if [ ${#builds[@]} -eq 2 ]; then
  if [ -x "${builds[1]}/bench/bench_game_plays" ]; then
    mkdir "$plays/before"
    "${builds[1]}/bench/bench_game_plays" "$plays/before" ${window:+"$window"} >"$plays/before/plan.txt"
    baseline_plays=("$plays/before")
  else
    echo "== ${builds[1]} has no bench/bench_game_plays: it plays the same recorded game as ${builds[0]}"
  fi
fi
echo "== the recorded game"
python3 "$here/game/measure.py" "$plays/after" "$rounds" "${builds[@]}" ${baseline_plays[@]+"${baseline_plays[@]}"}
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
