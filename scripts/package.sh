#!/usr/bin/env bash
# package.sh [BUILD_DIR]: sets up, builds (into BUILD_DIR, default build) and packs the Debian
# package sifton_VERSION_ARCH.deb for the prefix /usr into BUILD_DIR. Install it with
#   sudo apt-get install ./BUILD_DIR/sifton_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dir="${1:-build}"
bash scripts/setup.sh
bash scripts/build.sh "$dir"
(cd "$dir" && cpack -G DEB)
ls "$dir"/sifton_*.deb
