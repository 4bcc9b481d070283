#!/usr/bin/env bash
# replace-vs-sed.sh: a replacement run of sfgrep against GNU grep feeding sed -i, on a copy of
# a real source tree (/usr/include) in which about 1% of the files hold the search text.
#
# sfgrep -R flushes every rewritten file to disk before it renames it into place; sed -i does
# not, so its command ends with sync to be as durable. Both are timed with hyperfine in one run
# (a fresh copy of the tree before every run), and the ratio without the sync is shown as well.
# The machine's load average is printed before and after: on a shared machine the wall times
# swing with it, and hyperfine's user and system times tell what each command did itself.
#
# Not a test: nothing in the test run calls it. Environment:
#   SIFTON_SFGREP  the sfgrep to time (default build/sfgrep)
#   SIFTON_TREE    the tree to copy (default /usr/include)
#   SIFTON_RUNS    timed runs per command (default 5, after one warm-up run)
#   SIFTON_WORK    a folder on disk for the copies (default a new folder under /var/tmp)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sfgrep="${SIFTON_SFGREP:-$root/build/sfgrep}"
tree="${SIFTON_TREE:-/usr/include}"
runs="${SIFTON_RUNS:-5}"
work="${SIFTON_WORK:-$(mktemp -d /var/tmp/sifton-replace.XXXXXX)}"
trap 'rm -rf "$work"' EXIT  # the copies are large: gone also when the run is interrupted
search='Copyright (C) 1991'
new='Copyright (C) 1992'

cp -a "$tree" "$work/master"
find "$work/master" -xtype l -delete  # links that lead nowhere in the copy
total=$(find "$work/master" -type f | wc -l)
holding=$(grep -rlF "$search" "$work/master" | wc -l)
echo "tree: $tree, $total files, $holding hold \"$search\""

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
prepare="rm -rf '$work/t' && cp -a '$work/master' '$work/t' && sync"
sed_cmd="grep -rlZF '$search' '$work/t' | xargs -0 sed -i 's/$search/$new/g'"
hyperfine --warmup 1 --runs "$runs" --prepare "$prepare" --export-markdown "$work/result.md" \
  -n "sfgrep -R" "'$sfgrep' -S '$search' -R '$new' -P '$work/t' -O C > /dev/null" \
  -n "grep | sed -i; sync" "$sed_cmd; sync" \
  -n "grep | sed -i" "$sed_cmd"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Both leave the same tree.
rm -rf "$work/a" "$work/b"
cp -a "$work/master" "$work/a" && cp -a "$work/master" "$work/b"
"$sfgrep" -S "$search" -R "$new" -P "$work/a" -O C > /dev/null
grep -rlZF "$search" "$work/b" | xargs -0 sed -i "s/$search/$new/g"
diff -r "$work/a" "$work/b" > /dev/null && echo "sfgrep -R and sed -i leave the same tree"
cat "$work/result.md"
