#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer harnesses of tests/fuzz/ with clang (in build-fuzz/)
# and runs each for SECONDS (default 30), starting from its checked-in corpus. New inputs go to a
# scratch folder, never into the corpus. A finding (a crash, a sanitizer report, a property
# that fails, a hang) leaves its input in build-fuzz/findings/ and makes the script fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-30}"
bash scripts/setup.sh
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DSIFTON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings="$root/build-fuzz/findings"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
failed=()
for harness in TextSeek Token RegistryText CommandLine RegexLiterals; do
  mkdir -p "$scratch/$harness"
  log="$scratch/$harness.log"
  echo "fuzz: $harness for ${seconds}s"
  if build-fuzz/fuzz-"$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/$harness-" \
      "$scratch/$harness" "tests/fuzz/corpus/$harness" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $harness: no finding, $runs runs"
  else
    tail -n 40 "$log"
    failed+=("$harness")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $findings)"
  exit 1
fi
echo "fuzz: no findings"
