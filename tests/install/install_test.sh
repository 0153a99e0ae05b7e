#!/usr/bin/env bash
# install_test.sh BUILD_DIR SCRATCH_DIR
# Installs the build into a scratch root as the Debian package lays it out (prefix /usr), checks
# that everything is where desktops and OpenNI look for it, runs the package's maintainer
# scripts against stand-ins for niReg and mkdir, and starts the installed program the way its
# desktop entry does, with the scene sensor registered in a scratch registry as the package's
# installation registers it: it must show the picture without the build tree.
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.txt"
# The program's folder under /usr/lib (with or without a multiarch folder between).
lib=$(dirname "$(find "$root/usr/lib" -path '*/saltiro/saltiro' -type f | head -n1)")
for file in "$lib/saltiro" "$lib/SamplesConfig.xml" "$lib/libSaltiroScene.so" "$lib/demo.json" \
            "$root/usr/share/applications/saltiro.desktop" \
            "$root/usr/share/icons/hicolor/48x48/apps/saltiro.png" \
            "$root/usr/share/icons/hicolor/128x128/apps/saltiro.png"; do
  [ -f "$file" ] || fail "not installed: ${file#"$root"}"
done
compgen -G "$lib/faces/*.[bB][mM][pP]" >/dev/null || fail "no face pictures installed"
[ -x "$lib/saltiro" ] || fail "the program is not executable"
[ "$(readlink -f "$root/usr/bin/saltiro")" = "$(readlink -f "$lib/saltiro")" ] ||
  fail "/usr/bin/saltiro does not lead to the program"
if grep -q "$build" "$lib/SamplesConfig.xml"; then fail "the configuration names the build tree"; fi

# The desktop entry: an application started by name from the PATH, with the installed icon.
entry=$root/usr/share/applications/saltiro.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$(sed -n 's/^Type=//p' "$entry")" = Application ] || fail "the entry is no application"
[ -n "$exec_line" ] || fail "the entry has no Exec line"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the entry's icon $icon is not installed"

# The maintainer scripts, with niReg and mkdir replaced by stand-ins that log their arguments.
scripts=$build/debian
module=$(sed -n 's/^module="\(.*\)"$/\1/p' "$scripts/postinst")
tracker=$(sed -n 's/^tracker="\(.*\)"$/\1/p' "$scripts/postinst")
[ -f "$root$module" ] || fail "the scripts' module $module is not what is installed"
[ -f "$root$tracker" ] || fail "the scripts' tracker $tracker is not what is installed"
fakes=$scratch/fakes
mkdir -p "$fakes"
# NIREG_STATUS: what the stand-in niReg answers (255 is how niReg reports a failure).
printf '#!/bin/sh\necho "niReg $*" >>"%s"\nexit ${NIREG_STATUS:-0}\n' "$scratch/calls.txt" >"$fakes/niReg"
printf '#!/bin/sh\necho "mkdir $*" >>"%s"\n' "$scratch/calls.txt" >"$fakes/mkdir"
chmod +x "$fakes/niReg" "$fakes/mkdir"
run_script() {  # run_script ok|fails SCRIPT ARGUMENT... ; prints the calls it made
  local want=$1 script=$2; shift 2
  : >"$scratch/calls.txt"
  local status=0
  PATH="$fakes:$PATH" sh "$scripts/$script" "$@" || status=$?
  case "$want:$status" in ok:0 | fails:[1-9]*) ;; *) fail "$script $* exited with $status" ;; esac
  cat "$scratch/calls.txt"
}
[ "$(run_script ok postinst configure)" = "mkdir -p /var/lib/ni
niReg -r $module $(dirname "$module")
niReg -r $tracker" ] || fail "postinst configure does not register the scene sensor and the tracker"
[ "$(NIREG_STATUS=255 run_script fails postinst configure | tail -n1)" = "niReg -r $module $(dirname "$module")" ] ||
  fail "a failed registration does not fail postinst"
[ -z "$(run_script ok postinst abort-upgrade)" ] || fail "postinst abort-upgrade registers"
for step in remove upgrade deconfigure; do
  [ "$(run_script ok prerm "$step")" = "niReg -u $module
niReg -u $tracker" ] || fail "prerm $step does not unregister both modules"
  [ "$(NIREG_STATUS=255 run_script ok prerm "$step")" = "niReg -u $module
niReg -u $tracker" ] ||
    fail "prerm $step fails when the module was not registered"
done
for step in remove purge; do
  [ "$(NIREG_STATUS=255 run_script ok postrm "$step")" = "niReg -u $module
niReg -u $tracker" ] ||
    fail "postrm $step does not make sure both modules are unregistered"
done
echo "installed layout and maintainer scripts: fine"

# The installed program, started as its desktop entry starts it, from another folder, on a
# private X server; the scene sensor registered as postinst registers it, in a scratch registry.
registry=$scratch/openni
mkdir -p "$registry/var/lib/ni"
OPEN_NI_INSTALL_PATH=$registry niReg -r "$lib/libSaltiroScene.so" "$lib" >"$scratch/nireg.txt" ||
  fail "niReg could not register the installed module"
xvfb_fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$xvfb_fd" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$xvfb_fd"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$xvfb_fd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_fd")"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$(($(now_ms) + $1 * 1000)); shift
  until "$@"; do [ "$(now_ms)" -lt $deadline ] || return 1; sleep 0.1; done
}
(cd / && PATH="$root/usr/bin:$PATH" OPEN_NI_INSTALL_PATH=$registry LANG=C \
   exec $exec_line >"$scratch/stdout.txt" 2>"$scratch/stderr.txt") &
app_pid=$!
panel() { xdotool search --onlyvisible --name '^Trevasi$' 2>/dev/null | head -n1; }
wait_for 20 sh -c "xdotool search --onlyvisible --name '^Trevasi\$' >/dev/null 2>&1" ||
  fail "the installed program shows no panel"
xdotool key --window "$(panel)" Return
overlay() { xwininfo -root -children | grep -q -- '640x480+320+160'; }
wait_for 10 overlay || fail "the installed program shows no overlay after Start (see $scratch)"
sleep 1.5
import -window root "$scratch/running.png"
lit=$(convert "$scratch/running.png" -crop 600x80+340+550 +repage -colorspace Gray -format '%[fx:mean]' info:)
awk "BEGIN { exit !($lit > 0.05) }" || fail "the installed program's picture is dark ($lit)"
maps=$(cat "/proc/$app_pid/maps")
echo "$maps" | grep -q "$lib/libSaltiroScene.so" || fail "the installed scene sensor is not loaded"
if echo "$maps" | grep -v "$root/" | grep "$build/" >&2; then fail "the installed program uses the build tree"; fi
xdotool key --window "$(panel)" Escape 2>/dev/null || true
wait_for 5 sh -c "! kill -0 $app_pid 2>/dev/null" || fail "the installed program did not close"
wait "$app_pid" || fail "the installed program exited with an error"
app_pid=
grep -q 'Read failed' "$scratch/stdout.txt" && fail "sensor reads failed"
echo "installed program: started from its desktop entry, showed the picture, closed"
