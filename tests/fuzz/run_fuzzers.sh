#!/usr/bin/env bash
# Runs each fuzz target of the fuzz tree for a bounded time: run_fuzzers.sh BUILD_DIR [SECONDS]
# Each starts from its committed corpus (tests/fuzz/corpus/<kind>) and writes what it finds
# new into BUILD_DIR/fuzz/<target>/, so the committed corpus only grows by hand. A crash, leak,
# sanitizer report or time-out fails the run and leaves the input in BUILD_DIR/fuzz/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-60}

# target, corpus, largest input in bytes
fuzzers=(
  "scene_parser_fuzzer scene 1048576"
  "scene_playback_fuzzer scene 1048576"
  "bmp_loading_fuzzer bmp 1048576"
  "threshold_text_fuzzer threshold_text 4096"
)

# One fuzzer per core at a time; each reports when all have run, in the list's order.
run_one() {
  local target=$1 corpus=$2 max_len=$3
  local work="$build/fuzz/$target"
  mkdir -p "$work/corpus"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$here/corpus/$corpus" >"$work/log.txt" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

cores=$(nproc)
for entry in "${fuzzers[@]}"; do
  read -r target corpus max_len <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
    wait -n || true
  done
  run_one "$target" "$corpus" "$max_len" &
done
wait

failed=0
for entry in "${fuzzers[@]}"; do
  read -r target _ _ <<<"$entry"
  work="$build/fuzz/$target"
  log="$work/log.txt"
  status=$(cat "$work/status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  corpus_size=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-?} runs in ${seconds} s, ${coverage:-no coverage line}, ${corpus_size:-}, no findings"
  else
    echo "$target: FAILED (status $status) after ${runs:-?} runs; input and log in $work"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
