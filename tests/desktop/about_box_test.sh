#!/usr/bin/env bash
# about_box_test.sh PROGRAM SHOT_DIR
# Starts the program on a private X server with a stand-in for the desktop's opener on PATH,
# starts the viewer, opens the About box from the panel's system menu (Alt+Space, A) in English
# and Japanese, and reads the link's colours from screenshots: blue and underlined, red under
# the pointer, purple once clicked; the click must start the opener with the address as its one
# argument, and the overlay must go on while the opener runs. Screenshots stay in SHOT_DIR for a person to see.
set -euo pipefail
program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)

fail() { echo "FAIL: $*" >&2; exit 1; }

xvfb_fd=$work/display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$xvfb_fd" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$xvfb_fd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_fd")"

# The desktop's opener: records how many arguments it got, then each on a line, and then runs
# on for 4 s, as xdg-open does with a browser it runs in the foreground.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$#" "\$@" > "$work/opener.args"
exec /bin/sleep 4
SCRIPT
chmod +x "$work/bin/xdg-open"

shot() { import -window root "$shots/$1.png"; echo "$shots/$1.png"; }
# Pixels of exactly COLOUR in a WxH+X+Y region of a screenshot.
count_colour() {
  convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]' info:
}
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

check_language() {  # check_language LANG PANEL_TITLE TAG
  local lang=$1 title=$2 tag=$3
  rm -f "$work/opener.args"
  PATH="$work/bin:$PATH" LANG=$lang LC_ALL= LANGUAGE= HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/share" XDG_CONFIG_DIRS="$work/etc" \
    "$program" >"$shots/about-stdout-$tag.txt" 2>&1 &
  app_pid=$!
  wait_for 20 find_window "$title" >/dev/null ||
    fail "no panel titled $title with LANG=$lang: $(cat "$shots/about-stdout-$tag.txt")"
  sleep 1
  local panel
  panel=$(find_window "$title")
  xdotool key --window "$panel" Return   # Start: the viewer runs behind the About box
  sleep 2
  xdotool key --window "$panel" alt+space
  sleep 0.5
  xdotool key a
  wait_for 10 find_window About >/dev/null || fail "no About box ($tag)"
  sleep 1
  local about X Y WIDTH HEIGHT
  about=$(find_window About)
  eval "$(xdotool getwindowgeometry --shell "$about")"
  # The link control: 44, 47, 82 x 10 dialog units of 247 x 67; the underline may lie a
  # little below.
  local link="$((WIDTH * 82 / 247))x$((HEIGHT * 14 / 67))+$((X + WIDTH * 44 / 247))+$((Y + HEIGHT * 47 / 67))"
  local lx=$((X + WIDTH * 48 / 247)) ly=$((Y + HEIGHT * 52 / 67))

  # expect_link_colour SHOT STATE COLOUR: the link's text and underline in COLOUR and in none
  # of the other two.
  expect_link_colour() {
    local colour count
    for colour in "rgb(0,0,238)" "rgb(255,0,0)" "rgb(85,26,139)"; do
      count=$(count_colour "$1" "$link" "$colour")
      if [ "$colour" = "$3" ]; then
        [ "$count" -ge 20 ] || fail "link not $2 ($tag: $count pixels of $colour)"
      else
        [ "$count" -eq 0 ] || fail "link $2 shows $colour ($tag: $count pixels)"
      fi
    done
  }
  xdotool mousemove 5 5
  sleep 0.5
  local first
  first=$(shot "about-$tag-link")
  expect_link_colour "$first" "blue and underlined" "rgb(0,0,238)"

  xdotool mousemove "$lx" "$ly"
  sleep 0.8
  expect_link_colour "$(shot "about-$tag-hover")" "red under the pointer" "rgb(255,0,0)"

  xdotool click 1
  wait_for 10 test -s "$work/opener.args" || fail "the click started no opener ($tag)"
  # While the opener runs, the overlay behind the box keeps showing new frames: within its
  # first 2 s, well before the 3 s the program gives it.
  local below="400x150+440+450" running moved=0 t0
  t0=$(date +%s%N)
  running=$(shot "about-$tag-opener-running")
  convert "$running" -crop "$below" +repage "$work/running-a.png"
  while [ $((($(date +%s%N) - t0) / 1000000)) -lt 2000 ]; do
    sleep 0.1
    convert "$(shot "about-$tag-opener-running")" -crop "$below" +repage "$work/running-b.png"
    if [ "$(convert "$work/running-a.png" "$work/running-b.png" -compose difference -composite \
            -colorspace Gray -format '%[fx:mean>0]' info:)" = 1 ]; then
      moved=1
      break
    fi
  done
  [ "$moved" = 1 ] || fail "the overlay stood still while the opener ran ($tag)"
  # The opener is given 3 s to answer; one still running then counts as having opened it.
  sleep 3.2
  local clicked
  clicked=$(shot "about-$tag-clicked")
  expect_link_colour "$clicked" "purple after the click" "rgb(85,26,139)"
  # The viewer keeps running behind the modal box: the overlay below it has changed meanwhile.
  local changed
  convert "$first" -crop "$below" +repage "$work/before.png"
  convert "$clicked" -crop "$below" +repage "$work/after.png"
  changed=$(convert "$work/before.png" "$work/after.png" -compose difference -composite \
            -colorspace Gray -format '%[fx:mean>0]' info:)
  [ "$changed" = 1 ] || fail "the overlay stood still while the About box showed ($tag)"
  [ "$(cat "$work/opener.args")" = "$(printf '1\nhttps://saltiro.example.org/')" ] ||
    fail "the opener got: $(cat "$work/opener.args")"

  xdotool key Return   # OK, the box's default button, closes it; the panel stays
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^About$' >/dev/null" ||
    fail "About box did not close ($tag)"
  find_window "$title" >/dev/null || fail "the panel went with the About box ($tag)"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

check_language C Trevasi english
check_language ja_JP.UTF-8 "トレヴァシ" japanese
echo "About box checked in English and Japanese; screenshots in $shots"
