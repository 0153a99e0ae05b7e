#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the plain build, its suite again
# on the portable code alone, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, and each fuzz target in regression mode (its corpus
# and a fixed number of runs from a fixed seed: the same tree gives the same result every
# time). Open-ended fuzzing is scripts/fuzz.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== plain build"
"$top/scripts/build.sh" build
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

# The same tree again with every vector body capped off (cpu/features.h), so that the portable
# bodies, which a machine without the newer instructions runs, pass the whole suite too. The
# desktop-labelled tests (the program on a private X server, the install and the package) are
# left out here: they run one at a time and would more than double this run, and the kernels
# they pass through are run on every tier by their own tests above.
echo "== plain suite on the portable code (SALTIRO_CPU=portable)"
SALTIRO_CPU=portable ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -LE desktop

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" build-asan address,undefined
# OpenNI 1.5.4 frees some of its own objects with another call than made them and keeps some
# after its shutdown; tests/lsan.supp names it, and these options let its mismatches pass.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0:fast_unwind_on_malloc=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer (threaded tests)"
"$top/scripts/build.sh" build-tsan thread saltiro_threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs" -L threads

echo "== fuzz targets in regression mode (libFuzzer with AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSALTIRO_SANITIZE=address,undefined -DSALTIRO_FUZZ=ON -DSALTIRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target saltiro_fuzzers
"$top/tests/fuzz/run_fuzzers.sh" "$top/build-fuzz"
