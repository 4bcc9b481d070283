#!/usr/bin/env bash
# build.sh DIR [CMAKE ARGS...]: configure (once) and build the tree into DIR: everything, or
# only the targets named in $SIFTON_TARGETS (separated by spaces).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
launcher=()
# ccache keeps rebuilds of other work trees of the same repository cheap.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "${launcher[@]}" "$@" >/dev/null
fi
targets=()
[ -n "${SIFTON_TARGETS:-}" ] && targets=(--target ${SIFTON_TARGETS})
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
