#!/usr/bin/env bash
# The whole-program bunnymark: the runner plays a package of N bunnies (bench/bunnymark/BunnymarkGame.h)
# in a 960x540 window on Xvfb, beside LÖVE's bunnymark in its draw mode and the native program's batch
# mode, in interleaved rounds on one display. Our frame time is the difference of two whole runs (60 and
# 360 frames on the virtual clock, so no frame waits) over the 300 frames between, which leaves
# start-up out; the peers print theirs. Prints the median frame times and the ratios ours / peer.
# LÖVE, SFML and Xvfb are installed when missing; they are peers, never dependencies of the program. The
# peers' folders are looked for as bench/peers.sh says.
#
#     bench/bunnymark/run.sh [build folder, default build/test] [rounds, default 3] [N ..., default 0 1000 5000]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-"$here/../../build/test"}" && pwd)
rounds=${2:-3}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(0 1000 5000)
source "$here/../peers.sh"
love_peer=$(find_peer love-bunnymark)
native_peer=$(find_peer native-bunnymark)

if ! command -v love >/dev/null || ! command -v xvfb-run >/dev/null || [ ! -e /usr/include/SFML/Graphics.hpp ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends love xvfb xauth libsfml-dev
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_peer/build.sh" "$work/native" >/dev/null
for n in "${counts[@]}"; do "$build/bench/bunnymark_package" "$n" "$work/b$n.pkg"; done

cat >"$work/rounds.sh" <<ROUNDS
set -u
ours() { # N FRAMES: wall seconds of the whole run
  local start end
  start=\$(date +%s.%N)
  VEL_TEST=1 VEL_TEST_CLOCK=virtual VEL_TEST_FRAMES=\$2 VEL_AUDIO=none XDG_DATA_HOME="$work" \\
    "$build/bench/brisella_bunnymark" -game "$work/b\$1.pkg" >/dev/null 2>&1
  end=\$(date +%s.%N)
  echo "\$end - \$start" | bc -l
}
for ((round = 0; round < $rounds; round++)); do
  for n in ${counts[*]}; do
    short=\$(ours \$n 60); long=\$(ours \$n 360)
    echo "ours \$n \$(echo "(\$long - \$short) * 1000 / 300" | bc -l)"
    echo "love \$n \$(love "$love_peer" \$n 300 draw 60 2>/dev/null | sed -n 's/.*avg_frame_ms=\([0-9.]*\).*/\1/p')"
    echo "native \$n \$("$work/native" \$n 300 batch 60 2>/dev/null | sed -n 's/.*avg_frame_ms=\([0-9.]*\).*/\1/p')"
  done
done
ROUNDS
xvfb-run -a -s '-screen 0 1280x720x24' bash "$work/rounds.sh" >"$work/times"

awk -v rounds="$rounds" '
  { v[$1, $2, ++c[$1, $2]] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++k] = $2 } }
  function median(who, n,   i, j, x, a, m) {
    m = c[who, n]; for (i = 1; i <= m; i++) a[i] = v[who, n, i]
    for (i = 2; i <= m; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    printf "%8s %10s %10s %10s %10s %10s   (ms a frame, median of %d rounds)\n", "N", "ours", "LÖVE", "native", "ours/LÖVE", "ours/nat.", rounds
    for (i = 1; i <= k; i++) {
      n = order[i]; o = median("ours", n); l = median("love", n); t = median("native", n)
      printf "%8s %10.3f %10.3f %10.3f %9.2fx %9.2fx\n", n, o, l, t, (l > 0 ? o / l : 0), (t > 0 ? o / t : 0)
    }
  }' "$work/times"
