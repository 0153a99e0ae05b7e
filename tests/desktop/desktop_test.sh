#!/usr/bin/env bash
# desktop_test.sh PROGRAM SCREEN_PROBE SCENE_FOLDER SHOT_DIR
# The program as a user meets it: on a private X server with a window manager (openbox) and a
# compositor (picom), driven with real key presses and pointer input (xdotool), read back from
# screenshots as pixels (SCREEN_PROBE). Every wait is bounded. Screenshots and the program's
# output stay in SHOT_DIR for a person to see.
set -euo pipefail
program=$1
probe=$2
scenes=$3
shots=$4
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots"/*.txt
width=1280
height=800
# The demo scene's picture is 640 x 480; the panel's template is 323 x 69 dialog units.
overlay_w=640
overlay_h=480
overlay_x=$(((width - overlay_w) / 2))
overlay_y=$(((height - overlay_h) / 2))
overlay_region="$overlay_x $overlay_y $overlay_w $overlay_h"
started=$SECONDS

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $* ($((SECONDS - started)) s)"; }

xvfb_fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$xvfb_fd" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=
wm_pid=
compositor_pid=
cleanup() {
  # A program that hangs answers no signal it could handle.
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  for pid in "$compositor_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -f "$xvfb_fd"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$xvfb_fd" ] && break; sleep 0.1; done
[ -s "$xvfb_fd" ] || fail "no X server"
export DISPLAY=":$(head -n1 "$xvfb_fd")"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
root_id=$(($(xwininfo -root | awk '/Window id:/ {print $4}')))

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$(($(now_ms) + $1 * 1000)); shift
  until "$@"; do [ "$(now_ms)" -lt $deadline ] || return 1; sleep 0.1; done
}
shot() { import -window root "$shots/$1.png"; echo "$shots/$1.png"; }
# R,G,B of one screen pixel of a screenshot.
colour_at() { "$probe" pixel "$1" "$2" "$3" | tr ' ' ','; }
# Whether value $1 lies within [$2, $3].
within() { awk "BEGIN { exit !($1 >= $2 && $1 <= $3) }"; }

xsetroot -solid '#3060a0'
openbox --sm-disable >"$shots/openbox.txt" 2>&1 &
wm_pid=$!
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
start_compositor() {
  picom --backend xrender --config /dev/null >"$shots/picom.txt" 2>&1 &
  compositor_pid=$!
  sleep 0.5
  kill -0 "$compositor_pid" 2>/dev/null || fail "picom did not start"
}
stop_compositor() {
  kill "$compositor_pid"; wait "$compositor_pid" 2>/dev/null || true; compositor_pid=
  sleep 0.3
}
start_compositor
note "X server, openbox and picom up"

program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The program's visible top-level windows (client windows, as xdotool finds them by process).
program_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
window_count() { program_windows | wc -l; }
# Absolute client geometry "X Y W H" of a window.
geometry_of() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2}
         /Height:/ {h=$2} END {print x, y, w, h}'
}
# The overlay: the program's visible window of the picture's size; its geometry "X Y W H".
overlay_geometry() {
  local id
  for id in $(program_windows); do
    local g
    g=$(geometry_of "$id")
    case "$g" in *" $overlay_w $overlay_h") echo "$g"; return 0 ;; esac
  done
  return 1
}
overlay_at() { [ "$(overlay_geometry)" = "$1 $2 $overlay_w $overlay_h" ]; }
overlay_centred() { overlay_at "$overlay_x" "$overlay_y"; }
no_overlay() { ! overlay_geometry >/dev/null; }
# The window under the pointer at X Y is the root (what lies below the overlay here).
pointer_reaches_root() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  [ "$(xdotool getmouselocation --shell | awk -F= '/^WINDOW/ {print $2}')" = "$root_id" ]
}

panel=
start_program() {  # start_program LANG TITLE [ENV=VALUE...]
  local lang=$1 want=$2; shift 2
  # The standard output goes to a file unless stdout_to names another (fd 7 is the test's own).
  env LANG="$lang" LC_ALL= LANGUAGE= "$@" "$program" >"${stdout_to:-$shots/stdout-$run.txt}" \
    2>"$shots/stderr-$run.txt" 7<&- &
  app_pid=$!
  find_panel() {
    local id
    for id in $(program_windows); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$want" ] && panel=$id && return 0
    done
    return 1
  }
  wait_for 20 find_panel || fail "$run: no panel titled $want"
  # Aside, at the top left, as a user would put it. Only once it is mapped: the program places
  # it itself (clear of the picture) when it is shown, which would undo an earlier move. A
  # window placed by its program keeps north-west gravity: the frame goes to 20,20, the client
  # inside the frame's 1-pixel border.
  wait_for 10 sh -c "xwininfo -id $panel | grep -q 'Map State: IsViewable'" ||
    fail "$run: the panel was not shown"
  xdotool windowmove "$panel" 20 20
  wait_for 5 sh -c "xwininfo -id $panel | grep -Eq 'Absolute upper-left X:  2[01]\$'" ||
    fail "$run: the panel did not move"
  xdotool windowactivate --sync "$panel" 2>/dev/null || true
  wait_for 5 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $panel ]" ||
    fail "$run: the panel did not take the focus"
}
# A key press in the focused window. xdotool's own status is not used: a key that closes the
# panel destroys the window between the key's press and its release.
press() { xdotool key --clearmodifiers "$@" 2>/dev/null || true; }
# A point of the panel given in dialog units, on the screen.
panel_point() {  # panel_point X_DLU Y_DLU
  read -r px py pw ph < <(geometry_of "$panel")
  echo "$((px + $1 * pw / 323)) $((py + $2 * ph / 69))"
}
# Waits for the program to end; fails unless it ends within SECONDS with exit code 0.
ends_cleanly() {  # ends_cleanly SECONDS WHAT
  local t0
  t0=$(now_ms)
  wait_for "$1" program_ended || fail "$run: the program did not end within $1 s after $2"
  local took=$(($(now_ms) - t0)) code=0
  wait "$app_pid" || code=$?
  app_pid=
  [ "$code" -eq 0 ] || fail "$run: exit code $code after $2"
  note "$run: ended $took ms after $2"
}
# The picture has come: some pixel of the overlay's place differs from the backdrop.
picture_shown() {  # picture_shown BACKDROP
  local s
  s=$(shot probe)
  "$probe" find "$s" $overlay_region "$1" shown >/dev/null
}

# ---------------------------------------------------------------------------------------------
run=japanese
# The panel in Japanese; a Start on a registry that lacks the scene sensor fails with the
# Japanese message box and names the registry on the standard error.
empty_registry=$(mktemp -d)
mkdir -p "$empty_registry/var/lib/ni"
echo '<Modules></Modules>' >"$empty_registry/var/lib/ni/modules.xml"
start_program ja_JP.UTF-8 "トレヴァシ" OPEN_NI_INSTALL_PATH="$empty_registry"
shot panel-japanese >/dev/null
press Return
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -ge 2 ]" ||
  fail "$run: no message box after a failed Start"
sleep 0.5
shot message-box-japanese >/dev/null
grep -q "$empty_registry/var/lib/ni/modules.xml" "$shots/stderr-$run.txt" ||
  fail "$run: the standard error does not name the registry read"
grep -q "libSaltiroScene.so" "$shots/stderr-$run.txt" ||
  fail "$run: the standard error does not name the scene sensor"
press Return
wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -eq 1 ]" ||
  fail "$run: the message box did not close"
no_overlay || fail "$run: an overlay after a failed Start"
press Escape
ends_cleanly 5 "Escape"
rm -rf "$empty_registry"

# ---------------------------------------------------------------------------------------------
run=still
# A still player in the middle: the picture, its black, the drag, the slider.
start_program C "Trevasi" SALTIRO_SCENE="$scenes/still_player.json"
before=$(shot before-start)
backdrop=$(colour_at "$before" $((overlay_x + overlay_w / 2)) $((overlay_y + overlay_h / 2)))
[ "$("$probe" share "$before" $overlay_region "$backdrop")" = 1.0000 ] ||
  fail "$run: the screen is not one colour before Start"
# Never before Start.
for _ in 1 2 3 4 5; do no_overlay || fail "$run: overlay shown before Start"; sleep 0.1; done

# Users only: Image off (Tab to the Image box, Space), then Start with Enter.
press Tab Tab space
press Return
wait_for 10 overlay_centred || fail "$run: no overlay centred at $overlay_x,$overlay_y after Start"
wait_for 10 picture_shown "$backdrop" || fail "$run: no picture after Start"
sleep 1  # past the short calibration: the player's colours from now on
opaque=$(shot opaque)
read -r shown_x shown_y < <("$probe" find "$opaque" $overlay_region "$backdrop" shown) ||
  fail "$run: no player in the picture"
read -r black_x black_y < <("$probe" find "$opaque" $overlay_region "$backdrop" backdrop) ||
  fail "$run: no black in the picture"
note "$run: picture at $shown_x,$shown_y, black at $black_x,$black_y, backdrop $backdrop"

# Black lets the pointer through; the picture takes it.
pointer_reaches_root "$black_x" "$black_y" || fail "$run: black does not let the pointer through"
! pointer_reaches_root "$shown_x" "$shown_y" || fail "$run: the picture lets the pointer through"

# The drag rule: pressed on the picture, the window follows the pointer by its offset.
xdotool mousemove "$shown_x" "$shown_y" mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((shown_x + 10 * step)) $((shown_y + 6 * step)); sleep 0.05; done
xdotool mouseup 1
wait_for 3 overlay_at $((overlay_x + 40)) $((overlay_y + 24)) ||
  fail "$run: dragged by 40,24 the overlay is at $(overlay_geometry)"
xdotool mousemove $((shown_x + 40)) $((shown_y + 24)) mousedown 1
xdotool mousemove $((shown_x + 20)) $((shown_y + 12)); sleep 0.05
xdotool mousemove "$shown_x" "$shown_y"; sleep 0.05
xdotool mouseup 1
wait_for 3 overlay_centred || fail "$run: dragged back the overlay is at $(overlay_geometry)"
xdotool mousemove 5 $((height - 5))

# The Transparency slider: focused by a click, then Home (0), Page Up twice (102), End (255).
read -r slider_x slider_y < <(panel_point 85 51)
xdotool mousemove "$slider_x" "$slider_y" click 1
xdotool mousemove 5 $((height - 5))
press Home
wait_for 3 sh -c "[ \"\$('$probe' share \"\$(import -window root '$shots/alpha0.png'; echo '$shots/alpha0.png')\" $overlay_region '$backdrop')\" = 1.0000 ]" ||
  fail "$run: at Transparency 0 the overlay is still seen"
pointer_reaches_root "$shown_x" "$shown_y" || fail "$run: at Transparency 0 the picture takes the pointer"
press Prior Prior
sleep 0.5
blended=$(shot alpha102)
alpha=$("$probe" alpha "$opaque" "$blended" $overlay_region "$backdrop")
note "$run: with picom, Transparency 102 blends at $alpha"
within "$alpha" 99 105 || fail "$run: Transparency 102 blends at $alpha"
! pointer_reaches_root "$shown_x" "$shown_y" || fail "$run: at Transparency 102 the picture lets the pointer through"

# Without a compositor: no blending, the picture shows opaque; Transparency 0 still hides it.
stop_compositor
bare=$(shot no-compositor-alpha102)
bare_backdrop=$(colour_at "$bare" 5 $((height - 5)))
alpha=$("$probe" alpha "$opaque" "$bare" $overlay_region "$backdrop" "$bare_backdrop")
note "$run: without a compositor, Transparency 102 shows at $alpha"
within "$alpha" 252 258 || fail "$run: without a compositor the picture shows at alpha $alpha"
press Home
sleep 0.5
hidden=$(shot no-compositor-alpha0)
[ "$("$probe" share "$hidden" $overlay_region "$bare_backdrop")" = 1.0000 ] ||
  fail "$run: without a compositor Transparency 0 does not hide the overlay"
start_compositor
press End
sleep 0.5
back=$(shot alpha255)
alpha=$("$probe" alpha "$opaque" "$back" $overlay_region "$backdrop")
within "$alpha" 252 258 || fail "$run: Transparency 255 blends at $alpha"

# A real click through black: the Start/Stop button lies below a black pixel and stops.
read -r bx by < <(panel_point 291 13)
xdotool windowmove "$panel" $((20 + black_x - bx)) $((20 + black_y - by))
sleep 0.5
read -r bx by < <(panel_point 291 13)
[ "$(colour_at "$(shot button-below-black)" "$bx" "$by")" != "$backdrop" ] ||
  fail "$run: the panel below black is not seen"
xdotool mousemove "$bx" "$by" click 1
wait_for 5 no_overlay || fail "$run: a click through black did not reach the Stop button"
note "$run: a click through black stopped"
xdotool windowmove "$panel" 20 20
sleep 0.3

# Enter starts again: a new overlay, centred; Enter stops, Enter starts.
xdotool windowactivate --sync "$panel" 2>/dev/null || true
press Return
wait_for 10 overlay_centred || fail "$run: no overlay centred after the second Start"
press Return
wait_for 5 no_overlay || fail "$run: Enter did not stop"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay centred after the third Start"
wait_for 10 picture_shown "$backdrop" || fail "$run: no picture after the third Start"

# At Transparency 0 the Close button below the player's picture takes the click: the program
# closes while running.
read -r slider_x slider_y < <(panel_point 85 51)
xdotool mousemove "$slider_x" "$slider_y" click 1
press Home
sleep 0.5
read -r cx cy < <(panel_point 291 31)
read -r px py _ _ < <(geometry_of "$panel")
xdotool windowmove "$panel" $((px + shown_x - cx)) $((py + shown_y - cy))
sleep 0.5
read -r cx cy < <(panel_point 291 31)
xdotool mousemove "$cx" "$cy" click 1
ends_cleanly 5 "a click on Close through the invisible picture"

# ---------------------------------------------------------------------------------------------
run=demo
# The demo scene: the About box by F1 and by the right-click menu while frames keep coming,
# SIGTERM with the About box open.
# A player who holds a pose (the demo's hide-and-reveal holds one for over two seconds) shows
# the same picture frame after frame: the shots are compared for up to 4 s.
frames_keep_coming() {
  local a b changed tries
  a=$(shot "$1-a")
  for tries in 1 2 3 4 5; do
    sleep 0.7
    b=$(shot "$1-b")
    changed=$("$probe" changed "$a" "$b" $overlay_region)
    within "$changed" 0.001 1 && return 0
  done
  fail "$run: no new frame while $1 ($changed changed)"
}
start_program C "Trevasi"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay after Start"
sleep 1
frames_keep_coming "running"
windows=$(window_count)
press F1
wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -gt $windows ]" ||
  fail "$run: F1 opened no window"
frames_keep_coming "about-by-f1"
press Escape
wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -eq $windows ]" ||
  fail "$run: Escape did not close the About box"
read -r mx my < <(panel_point 20 60)
xdotool mousemove "$mx" "$my" click 3
sleep 0.5
shot right-click-menu >/dev/null
press a
wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --pid $app_pid | wc -l) -gt $windows ]" ||
  fail "$run: the right-click menu's About item opened no window"
frames_keep_coming "about-by-menu"
kill -TERM "$app_pid"
ends_cleanly 2 "SIGTERM with the About box open"

# ---------------------------------------------------------------------------------------------
run=escape
start_program C "Trevasi"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay after Start"
press Escape
ends_cleanly 5 "Escape while running"
grep -q 'Read failed' "$shots/stdout-demo.txt" "$shots/stdout-escape.txt" && fail "sensor reads failed"

# ---------------------------------------------------------------------------------------------
run=hangup
# The terminal closed under the program: SIGHUP stops it as SIGTERM does.
start_program C "Trevasi"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay after Start"
kill -HUP "$app_pid"
ends_cleanly 2 "SIGHUP while running"

# ---------------------------------------------------------------------------------------------
run=closed-pipe
# The standard output on a pipe whose reader has gone (a launcher that closed it, "| head"):
# the failure lines of waits that fail are lost, the program runs on and stops as ever.
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 7<>"$fifo"  # the only reader, so that the program's open does not wait
stdout_to=$fifo start_program C "Trevasi" SALTIRO_SCENE="$scenes/failing_waits.json"
exec 7<&-
rm -f "$fifo"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay after Start"
sleep 4  # the scene's waits fail from its frame 10 to 40, then frames come again
program_ended && fail "$run: the program ended when its output had no reader"
press Escape
ends_cleanly 5 "Escape after writes to a closed pipe"

# ---------------------------------------------------------------------------------------------
run=lost-display
# The X server goes away while capturing: the program ends by itself, at once.
start_program C "Trevasi"
press Return
wait_for 10 overlay_centred || fail "$run: no overlay after Start"
sleep 0.5
kill "$compositor_pid" "$wm_pid" 2>/dev/null || true
compositor_pid= wm_pid=
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
t0=$(now_ms)
wait_for 2 program_ended || fail "$run: the program still runs 2 s after its X server ended"
took=$(($(now_ms) - t0))
wait "$app_pid" 2>/dev/null || true
app_pid=
note "$run: the program ended $took ms after its X server"
echo "desktop test passed in $((SECONDS - started)) s"
