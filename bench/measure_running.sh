#!/usr/bin/env bash
# measure_running.sh [PROGRAM] [SECONDS_PER_MODE] [SOAK_SECONDS]
#
# Measures the running program on its demo scene, as a user would run it, and prints one table.
# Not run by the test command: start it by hand, on a machine as quiet as can be had.
#
# It starts PROGRAM (default build/bin/saltiro) on a private X server, presses Start and times
# how long the first picture that is not all black takes to appear in the overlay window; then,
# for the default mode (camera image with the users in colour) and for each effect mode (Diff,
# Laplacian, switched with xdotool in the effect list), it reads every thread's CPU time from
# /proc/PID/task/*/stat over SECONDS_PER_MODE (default 20) and the resident memory from
# /proc/PID/status; finally it keeps the program running for SOAK_SECONDS (default 600) in the
# default mode and reports the resident memory at its start and end. Run as root with perf at
# hand, it also times every frame of the default mode from the sensor to the window's pixels
# (bench/frame_latency.py). Screenshots of each mode are left in the folder it prints, for a
# person to check that the modes really switched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/bin/saltiro}
per_mode=${2:-20}
soak=${3:-600}
width=1280
height=800
shots=$(mktemp -d)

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

find_panel() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    case "$(xdotool getwindowname "$id" 2>/dev/null)" in Trevasi*) echo "$id"; return 0 ;; esac
  done
  return 1
}

LANG=C LC_ALL= LANGUAGE= "$program" >"$shots/stdout.txt" 2>&1 &
app_pid=$!
panel=
for _ in $(seq 100); do panel=$(find_panel) && break; sleep 0.2; done
[ -n "$panel" ] || { echo "no control panel" >&2; exit 1; }
sleep 1

overlay_x=$(((width - 640) / 2))
overlay_y=$(((height - 480) / 2))
# The panel goes to the top left corner, clear of the overlay window, so that clicks reach it.
xdotool windowmove "$panel" 0 0
sleep 1

# Start, then the screen read back to back until the overlay's area is not all black.
start_to_picture=$(python3 "$top/bench/first_picture.py" $overlay_x $overlay_y 640 480 \
  xdotool key --window "$panel" Return)
sleep 2

# The panel's controls, in dialog units (4 to a character's width, 8 to its height), mapped to
# screen pixels from the panel's client size, which is the template's 323 x 69 units.
read -r px py pw ph < <(xdotool getwindowgeometry --shell "$panel" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
click_units() {  # click_units X Y (dialog units)
  xdotool mousemove "$((px + $1 * pw / 323))" "$((py + $2 * ph / 69))" click 1
}
choose_effect() {  # choose_effect N: the effect list's item N, from item N - 1
  click_units 146 17
  sleep 0.5
  xdotool key Down
  sleep 0.3
  xdotool key Return
  sleep 1
}

results="$shots/results.txt"
: >"$results"
measure() {  # measure NAME
  python3 "$top/bench/thread_cpu.py" "$app_pid" "$per_mode" "$1" >>"$results"
  import -window root -crop 640x480+$overlay_x+$overlay_y "$shots/$1.png"
}

measure default
# The same mode again, for the time from each sensor frame to its pixels on the window.
latency=$(python3 "$top/bench/frame_latency.py" "$app_pid" "$xvfb_pid" "$per_mode") ||
  latency="update to pixels: not measured (the probes could not be set)"
choose_effect 1
measure diff
choose_effect 2
measure laplacian
# Back to no effect, the default picture, for the soak.
click_units 146 17
sleep 0.5
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Return
sleep 1
# The resident memory every 10 s over the soak, for its start, end and slope.
rss_samples="$shots/rss.txt"
: >"$rss_samples"
soak_start=$(date +%s)
while :; do
  now=$(date +%s)
  echo "$((now - soak_start)) $(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")" >>"$rss_samples"
  [ $((now - soak_start)) -ge "$soak" ] && break
  sleep $((soak - (now - soak_start) < 10 ? soak - (now - soak_start) : 10))
done
rss_start=$(head -n1 "$rss_samples" | cut -d' ' -f2)
rss_end=$(tail -n1 "$rss_samples" | cut -d' ' -f2)
# Least-squares slope over the samples, in KiB per minute.
rss_slope=$(awk '{n++; sx+=$1; sy+=$2; sxx+=$1*$1; sxy+=$1*$2}
  END {d = n*sxx - sx*sx; s = 0; if (d > 0) s = 60 * (n*sxy - sx*sy) / d; printf "%.1f", s}' "$rss_samples")
import -window root -crop 640x480+$overlay_x+$overlay_y "$shots/soak-end.png"

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Start to first non-black picture: ${start_to_picture} ms (screen read back to back; includes up to one read)"
echo "$latency"
echo
printf '%-10s %-16s %8s %12s %10s\n' mode thread "cpu_%" "ms_per_frame" rss_kib
cat "$results"
echo
echo "resident memory over ${soak} s in the default mode: ${rss_start} KiB -> ${rss_end} KiB, slope ${rss_slope} KiB/min (samples in $rss_samples)"
echo "screenshots: $shots"
if grep -q 'Read failed' "$shots/stdout.txt"; then echo "sensor reads failed" >&2; exit 1; fi
