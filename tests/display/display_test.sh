#!/usr/bin/env bash
# display_test.sh PRESENT_TEST DISPLAY_PROBE
# On a private X server: the window tests (display_present_test.cpp) with the pictures in
# memory shared with the server, through Qt's backing store (QT_XCB_NO_MITSHM), and under a
# compositor (picom); then the shared memory at the ends of a run (display_probe.cpp): pictures
# that outlive the application object, and an X server that goes away while frames are shown,
# which must end the program (as a broken connection does) instead of leaving it hanging or
# crashing. Every wait is bounded.
set -euo pipefail
tests=$1
probe=$2
work=$(mktemp -d)

fail() { echo "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
compositor_pid=
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill -KILL "$probe_pid" 2>/dev/null || true
  for pid in "$compositor_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "no X server"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset QT_XCB_NO_MITSHM

echo "== shared memory"
"$tests"
echo "== Qt's backing store"
QT_XCB_NO_MITSHM=1 "$tests"
echo "== shared memory, under a compositor"
picom --backend xrender --config /dev/null >"$work/picom.txt" 2>&1 &
compositor_pid=$!
sleep 0.5
kill -0 "$compositor_pid" 2>/dev/null || fail "picom did not start: $(cat "$work/picom.txt")"
"$tests"
kill "$compositor_pid"
wait "$compositor_pid" 2>/dev/null || true
compositor_pid=

echo "== pictures after the application object"
"$probe" teardown >"$work/teardown.txt" 2>&1 || fail "teardown: $(cat "$work/teardown.txt")"
grep -q '^done' "$work/teardown.txt" || fail "teardown: $(cat "$work/teardown.txt")"

echo "== the X server goes while frames are shown"
"$probe" frames >"$work/frames.txt" 2>&1 &
probe_pid=$!
for _ in $(seq 100); do grep -q '^presenting' "$work/frames.txt" && break; sleep 0.05; done
grep -q '^presenting' "$work/frames.txt" || fail "frames: nothing shown: $(cat "$work/frames.txt")"
sleep 0.3
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
for _ in $(seq 100); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$probe_pid" 2>/dev/null; then
  fail "frames: still running 10 s after the X server went"
fi
status=0
wait "$probe_pid" || status=$?
probe_pid=
# Ended by the toolkit's own handling of the broken connection, not by a signal.
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] ||
  fail "frames: ended with status $status: $(cat "$work/frames.txt")"
echo "frames: ended with status $status once the X server went"
