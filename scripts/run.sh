#!/usr/bin/env bash
# Installs what is missing, builds what the program needs to start (the program, the scene
# sensor and the depth tracker with their files: not the tests or the benchmarks, which
# scripts/build.sh and scripts/test.sh build), and starts Saltiro on its default sensor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" build "" saltiro_run
exec "$top/build/bin/saltiro" "$@"
