#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR [SANITIZERS [TARGET]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
sanitize=${2:-}
target=${3:-all}
jobs=$(nproc)
# Benchmarks are built in the plain tree only: sanitizers make their figures meaningless.
bench=ON
[ -n "$sanitize" ] && bench=OFF
cmake -S "$top" -B "$top/$dir" -G Ninja -DSALTIRO_SANITIZE="$sanitize" -DSALTIRO_BUILD_BENCH=$bench >/dev/null
cmake --build "$top/$dir" -j "$jobs" --target "$target"
