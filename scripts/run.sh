#!/usr/bin/env bash
# Sets up, builds and starts Sifton with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build
if [ -x build/sifton ]; then
  exec build/sifton "$@"
fi
echo "run: the window program is not built yet; built so far:"
for f in build/sfgrep build/sfreg build/SFInstal; do
  [ -x "$f" ] && echo "  $f"
done
ls build/*.a 2>/dev/null | sed 's/^/  /'
exit 0
