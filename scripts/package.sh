#!/usr/bin/env bash
# package.sh [OUT_DIR]: sets up and builds the Debian package sifton_VERSION_ARCH.deb from
# debian/ the way Debian builds packages (dpkg-buildpackage, debhelper), and puts it, with its
# .buildinfo and .changes, into OUT_DIR (default build). Install it with
#   sudo apt-get install ./build/sifton_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
out="${1:-build}"
bash scripts/setup.sh
# dpkg-buildpackage writes its results beside the source folder: the tree is copied to
# OUT_DIR/package/sifton (the same folder every time, so that two builds of one commit give the
# same bytes) and built there, away from the work tree and its other build folders.
out="$(mkdir -p "$out" && cd "$out" && pwd)"
work="$out/package"
rm -rf "$work"
mkdir -p "$work/sifton"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp -P --parents -t "$work/sifton"
(cd "$work/sifton" && dpkg-buildpackage -us -uc -b)
rm -f "$out"/sifton_*.deb "$out"/sifton_*.buildinfo "$out"/sifton_*.changes
mv "$work"/sifton_*.deb "$work"/sifton_*.buildinfo "$work"/sifton_*.changes "$out"/
ls "$out"/sifton_*.deb
