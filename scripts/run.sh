#!/usr/bin/env bash
# Sets up, builds the program and what it loads (not the tests: scripts/test.sh builds those)
# and starts Sifton with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
# The window, its editor and shell libraries, the editors' adaptors, the help file with its
# run-time, and the console tools beside it.
SIFTON_TARGETS="sifton SFEditor sifton_shell sifton_help_file sifton_hh sifton_hhctrl sifton_itircl sifton_itss
  sifton_adaptor_lemmy sifton_adaptor_vim sifton_adaptor_winedit sifton_adaptor_textpad sfgrep sfreg SFInstal
  sflemmy-send" bash scripts/build.sh build
if [ -x build/sifton ]; then
  exec build/sifton "$@"
fi
echo "run: the window program is not built yet; built so far:"
for f in build/sfgrep build/sfreg build/SFInstal; do
  [ -x "$f" ] && echo "  $f"
done
ls build/*.a 2>/dev/null | sed 's/^/  /'
exit 0
