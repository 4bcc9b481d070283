#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Sifton needs.
# Idempotent and quiet when everything is already there; needs root (or sudo) to install.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libbenchmark-dev hyperfine ripgrep time
  ccache
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-private-dev libgl-dev fonts-dejavu-core libqt6svg6
  fp-utils libchm-dev
  desktop-file-utils appstream dpkg-dev file
  debhelper lintian fakeroot xauth libglib2.0-bin xdotool
  poppler-utils unrtf
  xvfb openbox x11-utils
  acl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
