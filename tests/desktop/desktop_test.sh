#!/usr/bin/env bash
# desktop_test.sh PROGRAM SHOT_DIR
# Starts the program on a private X server, checks the panel in English and Japanese, presses
# Start (Enter), looks for the overlay picture in the middle of the screen, presses Stop, Start
# again, and closes with Escape while running. Screenshots stay in SHOT_DIR for a person to see.
set -euo pipefail
program=$1
shots=$2
mkdir -p "$shots"
width=1280
height=800

fail() { echo "FAIL: $*" >&2; exit 1; }

xvfb_fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$xvfb_fd" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$xvfb_fd"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$xvfb_fd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_fd")"

# Mean brightness (0..1) of a WxH+X+Y region of a screenshot.
brightness() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
shot() { import -window root "$shots/$1.png"; echo "$shots/$1.png"; }
# Whether a mapped top-level window of exactly WxH sits at X,Y.
has_window() {
  local geometry=$1
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    local info
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    echo "$info" | grep -q 'Map State: IsViewable' || continue
    echo "$info" | grep -q -- "-geometry $geometry" && return 0
  done
  return 1
}
no_window() { ! has_window "$1"; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The id of a window whose title starts with TITLE (xdotool's own matching is byte-wise and
# misses non-ASCII titles).
find_window() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    case "$(xdotool getwindowname "$id" 2>/dev/null)" in "$1"*) echo "$id"; return 0 ;; esac
  done
  return 1
}
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.2; done
}

start_program() {  # start_program LANG TITLE
  LANG=$1 LC_ALL= LANGUAGE= "$program" >"$shots/stdout-$1.txt" 2>&1 &
  app_pid=$!
  wait_for 20 find_window "$2" >/dev/null || fail "no panel titled $2 with LANG=$1"
  title=$2
  sleep 1
}
# Presses a key in the panel, looked up afresh. xdotool's own status is not used: a key that
# closes the panel destroys the window between the key's press and its release.
press() {
  local id
  id=$(find_window "$title") || fail "no panel to press $1 in"
  xdotool key --window "$id" "$1" 2>/dev/null || true
}

# Japanese: the panel's title and a screenshot with readable text.
start_program ja_JP.UTF-8 "トレヴァシ"
shot panel-japanese >/dev/null
press Escape
wait_for 10 program_ended || fail "panel did not close on Escape"
wait "$app_pid" || fail "program exited with an error"
app_pid=

# English, Start, Stop, Start, close while running.
start_program C "Trevasi"
before=$(shot panel-english)
[ "$(brightness "$before" 100x100+0+0)" = 0 ] || fail "the bare screen is not black"

overlay_x=$(((width - 640) / 2))
overlay_y=$(((height - 480) / 2))
press Return
wait_for 10 has_window "640x480+$overlay_x+$overlay_y" || fail "no overlay window after Start"
sleep 2
running=$(shot running)
# The demo scene's floor fills the bottom of the picture, below the panel: in every view of it
# (camera image, or the red view while the player is calibrated) it is clearly lit.
corner="600x80+$((overlay_x + 20))+$((overlay_y + 390))"
lit=$(brightness "$running" "$corner")
awk "BEGIN { exit !($lit > 0.05) }" || fail "overlay picture is dark ($lit) at $corner"

press Return
wait_for 5 no_window "640x480+$overlay_x+$overlay_y" || fail "overlay window still shown after Stop"
sleep 0.5
stopped=$(shot stopped)
[ "$(brightness "$stopped" "$corner")" = 0 ] || fail "picture left behind after Stop"

press Return
wait_for 10 has_window "640x480+$overlay_x+$overlay_y" || fail "no overlay window after the second Start"
sleep 1
shot running-again >/dev/null
press Escape
wait_for 10 program_ended || fail "program did not end on Escape while running"
wait "$app_pid" || fail "program exited with an error"
app_pid=
if grep -q 'Read failed' "$shots/stdout-C.txt"; then fail "sensor reads failed"; fi
echo "desktop test passed"
