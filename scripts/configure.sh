#!/usr/bin/env bash
# configure.sh <build folder> [cmake options...]: configures one build tree with Ninja.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"; shift
cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
