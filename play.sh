#!/usr/bin/env bash
# Builds the game and starts it. Arguments are passed to the program.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
build="$top/build/release"
# A configured tree re-runs CMake by itself when a CMake file changes; configuring again costs seconds.
if [ ! -f "$build/build.ninja" ]; then
  "$top/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_BUILD_TESTS=OFF -DVEL_BUILD_BENCH=OFF
fi
cmake --build "$build"
exec "$build/brisella" "$@"
