#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Saltiro need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev
  qt6-base-dev libgl-dev qt6-translations-l10n lintian
  libopenni-dev libopenni0 openni-utils
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libopencv-dev
  clang libclang-rt-14-dev python3
  libxcb1-dev libxcb-shm0-dev
  xvfb xdotool x11-utils x11-xserver-utils imagemagick fonts-ipafont-gothic openbox picom
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
