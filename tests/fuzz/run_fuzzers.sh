#!/usr/bin/env bash
# Runs each fuzz target of the fuzz tree in regression mode: run_fuzzers.sh BUILD_DIR
# Each starts from its committed corpus (tests/fuzz/corpus/<kind>), runs every input of it and
# then a fixed number of mutations of them from a fixed seed, so that the same tree always
# gives the same result: what fails here fails on every run, and what passes passes. Nothing
# is written to the committed corpus; what a run adds lives in BUILD_DIR/fuzz/<target>/ and is
# removed by the next run. Open-ended fuzzing is scripts/fuzz.sh. A crash, leak or sanitizer
# report fails the run and leaves the input in BUILD_DIR/fuzz/<target>/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1

# target, corpus, largest input in bytes, mutations after the corpus
fuzzers=(
  "scene_parser_fuzzer scene 1048576 20000"
  "scene_playback_fuzzer scene 1048576 2000"
  "bmp_loading_fuzzer bmp 1048576 20000"
  "threshold_text_fuzzer threshold_text 4096 50000"
  "tracker_fuzzer tracker 65536 3000"
  "face_loading_fuzzer faces 1048576 5000"
)

# One fuzzer per core at a time; each reports when all have run, in the list's order. The
# time-out is far above any input's time, so that a loaded machine cannot change the result.
# The fuzzer learns from the values its code compares, pointers and hashes among them: with
# the address space laid out the same on every run (no randomisation, where the system lets
# us) and Qt's hash seed fixed, each run takes the same way.
same_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  same_layout=(setarch "$(uname -m)" -R)
fi
run_one() {
  local target=$1 corpus=$2 max_len=$3 runs=$4
  local work="$build/fuzz/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_HASH_SEED=0 SALTIRO_FACE_FUZZ_FOLDER="$work/folder" \
    "${same_layout[@]}" "$build/bin/$target" -seed=1 -runs="$runs" -reload=0 -max_len="$max_len" -timeout=120 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$here/corpus/$corpus" >"$work/log.txt" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

cores=$(nproc)
for entry in "${fuzzers[@]}"; do
  read -r target corpus max_len runs <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
    wait -n || true
  done
  run_one "$target" "$corpus" "$max_len" "$runs" &
done
wait

failed=0
for entry in "${fuzzers[@]}"; do
  read -r target corpus _ runs <<<"$entry"
  work="$build/fuzz/$target"
  log="$work/log.txt"
  status=$(cat "$work/status" 2>/dev/null || echo 1)
  inputs=$(find "$here/corpus/$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "$target: $inputs corpus inputs and $runs runs from seed 1, no findings"
  else
    echo "$target: FAILED (status $status); input and log in $work"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
