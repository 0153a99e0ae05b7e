#!/usr/bin/env bash
# visibility_test.sh VISIBILITY_PROBE
# Windows of the layer shown, hidden at once and shown again, on a private X server with a
# window manager (openbox) and a compositor (picom): every one must end up mapped and stay so.
# The probe (visibility_probe.cpp) does it for many windows with delays from none to a few tens
# of milliseconds, the span in which the window manager may still be handling the first show;
# with events handled in between and without. Every wait is bounded.
set -euo pipefail
probe=$1
count=40
work=$(mktemp -d)

fail() { echo "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=
compositor_pid=
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill -KILL "$probe_pid" 2>/dev/null || true
  for pid in "$compositor_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "no X server"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
picom --backend xrender --config /dev/null >/dev/null 2>&1 &
compositor_pid=$!
sleep 0.5
kill -0 "$compositor_pid" 2>/dev/null || fail "picom did not start"

map_state() { xwininfo -name "$1" 2>/dev/null | awk '/Map State:/ {print $3}'; }

check() {  # check MODE MAX_DELAY_MS ROUND
  local title="probe-$1-$3" out="$work/$1-$3.txt"
  "$probe" "$title" "$count" "$2" "$1" >"$out" 2>&1 &
  probe_pid=$!
  for _ in $(seq 200); do grep -q '^shown' "$out" && break; sleep 0.05; done
  grep -q '^shown' "$out" || fail "$1: the probe did not get to its last show: $(cat "$out")"
  # Every window mapped within a bounded time (a slow build takes a while to make 40), and
  # still mapped a second later: one that the window manager withdrew stays unmapped for good.
  mapped_count() { xdotool search --onlyvisible --name "^$title-[0-9]+\$" 2>/dev/null | wc -l; }
  local deadline=$((SECONDS + 20))
  until [ "$(mapped_count)" -eq "$count" ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
  sleep 1
  local mapped
  mapped=$(mapped_count)
  [ "$mapped" -eq "$count" ] || fail "$1 $3: $((count - mapped)) of $count windows left unmapped"
  [ "$(map_state "$title-owner")" = IsViewable ] || fail "$1: the owner is not mapped"
  # The probe waits in its event loop, which a termination signal only asks to end.
  kill -KILL "$probe_pid"
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=
  echo "$1 $3: $count windows shown, hidden and shown again within 0 to $2 ms, all mapped"
}

# The window manager's race is hit in about half of the pumped runs of 40 windows when the
# layer hands every show and hide to it as asked: three runs.
check pumped 40 1
check pumped 40 2
check pumped 40 3
check blocked 40 1
