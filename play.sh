#!/usr/bin/env bash
# Builds the game and starts it. Arguments are passed to the program.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
build="$top/build/release"
"$top/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_BUILD_TESTS=OFF -DVEL_BUILD_BENCH=OFF
cmake --build "$build"
exec "$build/brisella" "$@"
