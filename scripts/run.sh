#!/usr/bin/env bash
# Installs what is missing, builds, and starts Saltiro on its default sensor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" build
exec "$top/build/bin/saltiro"
