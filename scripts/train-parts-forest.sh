#!/usr/bin/env bash
# Trains the body-parts forest from the training scenes and writes tracker/data/body_parts.forest.
# The same build gives the same file byte for byte (fixed seed; threads do not change it).
#   scripts/train-parts-forest.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cmake --build "$top/$build" --target train_parts_forest >/dev/null
"$top/$build/bin/train_parts_forest" --out "$top/tracker/data/body_parts.forest" \
  --trees 5 --depth 20 --samples 1000000 --features 200 --thresholds 12 --step 6 \
  --per-part 150 --seed 20270104 --threads 5 "$top"/bench/tracker/training/*.json
