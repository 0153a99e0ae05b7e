#!/usr/bin/env bash
# Open-ended fuzzing: fuzz.sh [SECONDS [TARGET...]]
# Builds the fuzz tree (build-fuzz/) and fuzzes every target (or those named) for SECONDS each
# (default 600; 0 runs until Ctrl+C), all at once, the machine's cores (or SALTIRO_FUZZ_CORES
# of them) shared among them. Each
# starts from its committed corpus (tests/fuzz/corpus/<kind>) and goes on past its findings.
# What it finds stays in build-fuzz/fuzz-open/<target>/: crash-*, leak-*, timeout-* and oom-*
# (the inputs of faults; each becomes a plain-suite case, then its fix, then a corpus input)
# and corpus/ (inputs that reached new code, to merge into the committed corpus).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build=$top/build-fuzz

# target, corpus, largest input in bytes
all=(
  "scene_parser_fuzzer scene 1048576"
  "scene_playback_fuzzer scene 1048576"
  "bmp_loading_fuzzer bmp 1048576"
  "threshold_text_fuzzer threshold_text 4096"
  "tracker_fuzzer tracker 65536"
  "face_loading_fuzzer faces 1048576"
)
chosen=()
for entry in "${all[@]}"; do
  read -r target _ _ <<<"$entry"
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$target"; then
    chosen+=("$entry")
  fi
done
[ ${#chosen[@]} -gt 0 ] || { echo "no such fuzz target: $*" >&2; exit 2; }

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSALTIRO_SANITIZE=address,undefined -DSALTIRO_FUZZ=ON -DSALTIRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target saltiro_fuzzers

# Every core busy: each target gets its share of them as worker processes (libFuzzer's fork
# mode), which share the target's corpus and carry on after a crash, a leak or a time-out.
cores=${SALTIRO_FUZZ_CORES:-$(nproc)}
workers=$((cores / ${#chosen[@]}))
[ "$workers" -ge 1 ] || workers=1
time_limit=()
[ "$seconds" -gt 0 ] && time_limit=(-max_total_time="$seconds")
pids=()
for entry in "${chosen[@]}"; do
  read -r target corpus max_len <<<"$entry"
  work="$build/fuzz-open/$target"
  mkdir -p "$work/corpus"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    "${time_limit[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" "$work/corpus" "$top/tests/fuzz/corpus/$corpus" \
    >"$work/log.txt" 2>&1 &
  pids+=($!)
  echo "$target: $workers workers, log in $work/log.txt"
done
trap 'kill "${pids[@]}" 2>/dev/null || true' INT TERM
wait "${pids[@]}" || true

# Exit status 1 when any target has findings (of this run or an earlier one left there).
status=0
for entry in "${chosen[@]}"; do
  read -r target corpus _ <<<"$entry"
  work="$build/fuzz-open/$target"
  findings=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  inputs=$(find "$work/corpus" -type f | wc -l)
  echo "$target: $findings findings, $inputs inputs in $work/corpus"
  [ "$findings" -eq 0 ] || status=1
done
echo "Merge new inputs into a committed corpus with:"
echo "  build-fuzz/bin/TARGET -merge=1 tests/fuzz/corpus/KIND build-fuzz/fuzz-open/TARGET/corpus"
exit $status
