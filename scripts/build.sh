#!/usr/bin/env bash
# build.sh DIR [CMAKE ARGS...]: configure (once) and build the tree into DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
