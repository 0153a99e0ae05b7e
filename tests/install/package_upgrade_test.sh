#!/usr/bin/env bash
# package_upgrade_test.sh BUILD_DIR SCRATCH_DIR
# Makes the Debian package of the build, checks it with lintian, and installs it with dpkg into a scratch root (its own
# package database; the maintainer scripts run against stand-ins for niReg and mkdir, so that
# nothing of this machine's OpenNI registry changes). The system's choice of sensor,
# /etc/saltiro/SamplesConfig.xml, is a conffile: once changed it must survive a reinstall, two
# upgrades (one whose package changed the file too) and a removal that is not a purge; a
# user's own configuration is never touched.
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.txt" 2>&1 ||
  fail "cpack failed (see $scratch/cpack.txt)"
deb=$(find "$scratch/pkg" -maxdepth 1 -name 'saltiro_*.deb' | head -n1)
[ -n "$deb" ] || fail "cpack made no package"
version=$(dpkg-deb -f "$deb" Version)
# Debian's checks at their default level, where lintian is installed.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>/dev/null ||
    fail "lintian: $(cat "$scratch/lintian.txt")"
fi

# Later versions of the package: the same files under a higher version; then one whose shipped
# configuration changed as well.
repack() {  # repack VERSION CHANGE_CONFIG OUT
  local tree=$scratch/tree-$1
  dpkg-deb -R "$deb" "$tree"
  sed -i "s/^Version: .*/Version: $1/" "$tree/DEBIAN/control"
  [ "$2" = yes ] && printf '<!-- the package changed this file -->\n' >>"$tree/etc/saltiro/SamplesConfig.xml"
  dpkg-deb --root-owner-group -b "$tree" "$3" >/dev/null
}
repack "$version+1" no "$scratch/same-config.deb"
repack "$version+2" yes "$scratch/changed-config.deb"

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
fakes=$scratch/fakes
mkdir -p "$fakes"
printf '#!/bin/sh\necho "niReg $*" >>"%s"\n' "$scratch/calls.txt" >"$fakes/niReg"
printf '#!/bin/sh\necho "mkdir $*" >>"%s"\n' "$scratch/calls.txt" >"$fakes/mkdir"
chmod +x "$fakes/niReg" "$fakes/mkdir"
home=$scratch/home
user_config=$home/.config/saltiro/SamplesConfig.xml
pkg() {  # pkg DPKG_ARGUMENT... : dpkg on the scratch root, never asking
  PATH="$fakes:$PATH" HOME=$home XDG_CONFIG_HOME=$home/.config \
    dpkg --root="$root" --log="$scratch/dpkg.log" --force-script-chrootless --force-not-root \
    --force-depends "$@" </dev/null >>"$scratch/dpkg.txt" 2>&1 || fail "dpkg $* failed (see $scratch/dpkg.txt)"
}
installed_version() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' saltiro; }

pkg -i "$deb"
config=$root/etc/saltiro/SamplesConfig.xml
[ -f "$config" ] || fail "the package installs no /etc/saltiro/SamplesConfig.xml"
cmp -s "$config" "$root/usr/lib/saltiro/SamplesConfig.xml" ||
  fail "/etc/saltiro/SamplesConfig.xml is not the scene configuration"
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}' saltiro | grep -q '^ /etc/saltiro/SamplesConfig.xml ' ||
  fail "/etc/saltiro/SamplesConfig.xml is no conffile"

# The owner chooses the camera for everyone, and a user keeps a choice of their own.
cp "$root/usr/lib/saltiro/SamplesConfig.sensor.xml" "$config"
chosen=$scratch/chosen.xml
cp "$config" "$chosen"
mkdir -p "$(dirname "$user_config")"
printf '<!-- a user%s choice -->\n' "'s" >"$user_config"
cp "$user_config" "$scratch/user-chosen.xml"
kept() {  # kept STEP : both choices are as they were made
  cmp -s "$config" "$chosen" || fail "$1 changed /etc/saltiro/SamplesConfig.xml"
  cmp -s "$user_config" "$scratch/user-chosen.xml" || fail "$1 changed the user's configuration"
}

pkg -i "$deb"
kept "a reinstall"
pkg -i "$scratch/same-config.deb"
[ "$(installed_version)" = "$version+1" ] || fail "the upgrade to $version+1 did not happen"
kept "an upgrade"
# Unattended upgrades keep a changed conffile when the package's copy changed too; the
# package's new copy is left beside it.
pkg --force-confdef --force-confold -i "$scratch/changed-config.deb"
[ "$(installed_version)" = "$version+2" ] || fail "the upgrade to $version+2 did not happen"
kept "an upgrade whose configuration changed"
grep -q 'the package changed this file' "$config.dpkg-dist" ||
  fail "the package's new configuration is not left beside the chosen one"
pkg -r saltiro
[ ! -e "$root/usr/lib/saltiro/saltiro" ] || fail "removal left the program"
kept "a removal"
pkg -i "$deb"
kept "an installation after a removal"
pkg -P saltiro
[ ! -e "$config" ] || fail "purging left /etc/saltiro/SamplesConfig.xml"
cmp -s "$user_config" "$scratch/user-chosen.xml" || fail "purging changed the user's configuration"
echo "the system's and a user's choice of sensor: kept over reinstall, upgrades and removal"
