#!/usr/bin/env bash
# Sets up, builds and runs every test twice: in the normal build (which builds the benchmarks
# too, without running them, so that they keep compiling) and in a build with AddressSanitizer
# and UndefinedBehaviorSanitizer. A third build without the vector scans runs the engine's and
# the console tools' tests against the plain C++ scans.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

bash scripts/build.sh build -DSIFTON_BENCH=ON
(cd build && ctest --output-on-failure --parallel "$(nproc)")

bash scripts/build.sh build-asan -DSIFTON_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure --parallel "$(nproc)")

# Only the engine's and the tools' test programs (and what they start) are built here.
mapfile -t plain_targets < <(
  find tests/lib tests/tools -name '*Test.cpp' -printf '%f\n' | sed 's/\.cpp$//'
  find tests/fuzz -name '*Fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$/Replay/')
SIFTON_TARGETS="${plain_targets[*]} sfgrep sfreg" bash scripts/build.sh build-plain -DSIFTON_VECTOR=OFF
# The version-block tests read the blocks of the window programs and libraries, which this
# build leaves out; they hold no scan.
(cd build-plain && ctest --output-on-failure --parallel "$(nproc)" -L '^(lib|tools|fuzz)$' -E '^VersionString\.')

# The engine's and the console tools' tests under ThreadSanitizer: the worker threads of a search
# share nothing unguarded. Only those test programs and the tools they start are built.
mapfile -t tsan_targets < <(find tests/lib tests/tools -name '*Test.cpp' -printf '%f\n' | sed 's/\.cpp$//')
SIFTON_TARGETS="${tsan_targets[*]} sfgrep sfreg" bash scripts/build.sh build-tsan -DSIFTON_SANITIZE_THREAD=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The long single-threaded differential of the bulk scan is left to the other builds.
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure --parallel "$(nproc)" -L '^(lib|tools)$' \
    -E '^(VersionString\.|TextSeekBulk\.ReportsExactlyWhatLineByLineReadingReports$)')
