#!/usr/bin/env bash
# sfgrep-vs-grep.sh: whole-process timing of sfgrep against GNU grep and single-threaded ripgrep;
# on the tree corpora also of sfgrep and ripgrep each with its default threads (one per core).
#
# Builds (or reuses) a Release sfgrep and up to four corpora (two of real source text, two of
# copied and generated text), checks that the three tools find the same lines, then times each case with hyperfine (warm cache, every tool writing into a pipe) and
# measures each tool's peak memory with /usr/bin/time -v. Prints a table of medians, the ratios
# sfgrep/grep and sfgrep/rg, and the peak memory; for the trees also the times of "rg" and
# "sfgrep -j" with their default threads, the ratios of sfgrep -j to rg and to its own -j 1, and
# the peak memory of sfgrep -j. On the trees sfgrep -j must list the very bytes of sfgrep -j 1.
#
# Not a test: nothing in the test run calls it. Environment:
#   SIFTON_CORPUS     cache folder of the corpora (default bench/corpus, git-ignored)
#   SIFTON_CORPORA    which corpora to time (default "src srcfile tree file utf8"):
#                       src      real source files (C headers, Perl and Python libraries)
#                       srcfile  one file of real text: C headers concatenated (SIFTON_SRCFILE_MB)
#                       tree     ASCII text of /usr/include and /usr/share, duplicated (SIFTON_TREE_MB)
#                       file     one file of generated words (SIFTON_FILE_MB)
#                       utf8     UTF-8 text beyond ASCII: translated manual pages and message
#                                catalogues of the system, duplicated (SIFTON_UTF8_MB); grep
#                                runs in the C.UTF-8 locale there
#   SIFTON_TREE_MB    least size of the text tree in MB (default 600)
#   SIFTON_FILE_MB    size of the generated single file in MB (default 1024)
#   SIFTON_SRCFILE_MB least size of the real-text single file in MB (default 300)
#   SIFTON_UTF8_MB    least size of the UTF-8 text tree in MB (default 200)
#   SIFTON_RUNS       timed runs per command (default 3, after one warm-up run)
#   SIFTON_TABLE      also write the result table (Markdown) to this file
#   SIFTON_SFGREP     time this sfgrep instead of building one
#   SIFTON_SFGREP_BEFORE  also time this earlier sfgrep in the same runs (column "before"), to
#                     show a change's effect with the machine's load falling on both alike
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${SIFTON_CORPUS:-$root/bench/corpus}"
tree_mb="${SIFTON_TREE_MB:-600}"
file_mb="${SIFTON_FILE_MB:-1024}"
srcfile_mb="${SIFTON_SRCFILE_MB:-300}"
utf8_mb="${SIFTON_UTF8_MB:-200}"
corpora=" ${SIFTON_CORPORA:-src srcfile tree file utf8} "
wants() { [[ "$corpora" == *" $1 "* ]]; }
runs="${SIFTON_RUNS:-3}"
build="$root/build-bench"

say() { printf '\n== %s\n' "$*"; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == 0 ? 0 : a / b) }'; }

# ---------------------------------------------------------------------------------------------
# Tools and build

bash "$root/scripts/setup.sh"
for tool in hyperfine rg grep /usr/bin/time perl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -n "${SIFTON_SFGREP:-}" ]; then
  built_from="$SIFTON_SFGREP"
  cp "$SIFTON_SFGREP" "$work/sfgrep"
  # The trial program in which sfgrep compiles a regular expression first, where it has one.
  if [ -x "$(dirname "$SIFTON_SFGREP")/sftrial" ]; then
    cp "$(dirname "$SIFTON_SFGREP")/sftrial" "$work/sftrial"
  else
    echo "  (no sftrial beside $SIFTON_SFGREP: regular expressions are compiled without a trial)"
  fi
else
  say "Building sfgrep (Release) in $build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    bash "$root/scripts/build.sh" "$build" -DSIFTON_BENCH=ON -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" --target sfgrep sftrial
  buildType="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
  if [ "$buildType" != "Release" ]; then
    echo "bench: $build is configured as '$buildType', not Release: the times mean little" >&2
  fi
  built_from="commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')"
  if [ -n "$(git -C "$root" status --porcelain -- lib tools CMakeLists.txt 2>/dev/null)" ]; then
    built_from+=" with uncommitted changes"
  fi
  # A copy, so that a rebuild of the shared build folder during the run changes nothing here.
  cp "$build/sfgrep" "$build/sftrial" "$work/"
fi
sfgrep="$work/sfgrep"
echo "  sfgrep: $built_from"
tools=(grep rg sfgrep)
if [ -n "${SIFTON_SFGREP_BEFORE:-}" ]; then
  cp "$SIFTON_SFGREP_BEFORE" "$work/sfgrep-before"
  tools+=(before)
  echo "  before: $SIFTON_SFGREP_BEFORE"
fi

# ---------------------------------------------------------------------------------------------
# Corpora

mkdir -p "$corpus"
tree="$corpus/tree"
tree_stamp="$corpus/tree.stamp"     # outside the tree, so that no tool searches it
words="$corpus/words.txt"
words_stamp="$corpus/words.stamp"
rare_word="Honolulu"                # a handful of lines in the tree; sprinkled into the file
src="$corpus/src"
src_stamp="$corpus/src.stamp"
srcfile="$corpus/srcfile.txt"
srcfile_stamp="$corpus/srcfile.stamp"
utf8="$corpus/utf8"
utf8_stamp="$corpus/utf8.stamp"

# cached PATH STAMP PARAMS WHAT: true (and says so) when PATH was built before with PARAMS.
cached() {
  if [ -e "$1" ] && [ -f "$2" ] && [ "$(cat "$2")" = "$3" ]; then
    say "Reusing $4 $1"
    return 0
  fi
  return 1
}

# keep PATH STAMP PARAMS: puts the corpus built in PATH.part in place and records its PARAMS.
keep() {
  mv "$1.part" "$1"
  echo "$3" > "$2"
}

# Reads NUL-separated paths and copies each regular, non-empty file whose bytes all lie in
# 0x09-0x0D or 0x20-0x7E (and whose path is printable ASCII) to DEST, keeping its path below DEST.
copy_ascii_text() {
  perl -0 -e '
    use strict; use warnings; use File::Path qw(make_path); use File::Basename qw(dirname);
    my $dest = shift;
    my ($files, $bytes) = (0, 0);
    while (my $path = <STDIN>) {
      chomp $path;
      next if $path =~ /[^\x20-\x7E]/ || -l $path || !-f _;
      open(my $in, "<:raw", $path) or next;
      local $/; my $data = <$in>; close $in;
      next if !defined $data || $data eq "" || $data =~ /[^\x09-\x0D\x20-\x7E]/;
      make_path(dirname("$dest$path"));
      open(my $out, ">:raw", "$dest$path") or die "$dest$path: $!";
      print $out $data; close $out or die "$dest$path: $!";
      ++$files; $bytes += length $data;
    }
    printf "  copied %d files, %.1f MB\n", $files, $bytes / 1e6;
  ' "$1"
}

tree_params="roots=/usr/include,/usr/share/doc,/usr/share least=${tree_mb}MB"
if wants tree && ! cached "$tree" "$tree_stamp" "$tree_params" "the text tree"; then
  say "Building the text tree $tree (pure ASCII text, at least $tree_mb MB)"
  rm -rf "$tree" "$tree.part" "$tree_stamp"
  mkdir -p "$tree.part"
  { find /usr/include /usr/share/doc -type f -size +0 -print0
    find /usr/share -path /usr/share/doc -prune -o -type f -size +0 -print0
  } 2>/dev/null | copy_ascii_text "$tree.part/1"
  one="$(du -sb "$tree.part/1" | cut -f1)"
  [ "$one" -gt 0 ] || { echo "bench: no text found to copy" >&2; exit 2; }
  n=1
  while [ $((n * one)) -lt $((tree_mb * 1000000)) ]; do
    n=$((n + 1))
    echo "  duplicating into $n/"
    cp -r "$tree.part/1" "$tree.part/$n"
  done
  keep "$tree" "$tree_stamp" "$tree_params"
fi

# Lines of 1 to 14 words drawn from a small vocabulary with a skewed frequency, so that some
# words are common, some sit inside longer words (int: print, point, into) and some differ in
# case only; the rare word follows about one line in 500,000.
words_params="bytes=$((file_mb * 1048576)) rare=$rare_word seed=20240611"
if wants file && ! cached "$words" "$words_stamp" "$words_params" "the single file"; then
  say "Generating the single file $words ($file_mb MB)"
  rm -f "$words" "$words_stamp"
  perl -e '
    use strict; use warnings;
    my ($bytes, $rare) = @ARGV;
    srand(20240611);
    my @w = qw(the of and to in a is that for it as was with be by on not he this are or his
      from at which but have an they you were her she there been one all we their has would when
      if so no out up into do than its time more other could some them about what can only new may
      these two then first any like over also after most made did many before must through back
      years where much your way well down should because each just those people how too work long
      even here state both life being under never day same another know while last might great
      old year off come since against go again around world part place end still found The This
      It In For When If But And Time World State People nation station information action motion
      fraction question function relation condition position Nation Information Action Question
      Function error Error ERROR errors warning Warning value values return returns int integer
      print point printf sprint internal interest into_account hint_text int_value paint mint);
    my $n = @w;
    my $written = 0;
    binmode STDOUT;
    while ($written < $bytes) {
      my $out = "";
      for (1 .. 4096) {
        my $line = join " ", map { $w[int($n * rand() ** 2.5)] } 1 .. 1 + int(rand(14));
        $line .= " $rare" if rand() < 2e-6;
        $out .= "$line\n";
      }
      print $out;
      $written += length $out;
    }
  ' "$((file_mb * 1048576))" "$rare_word" > "$words.part"
  keep "$words" "$words_stamp" "$words_params"
fi

# Real source code as found on the machine: C headers, Perl and Python libraries (the files
# that are pure ASCII text, so that every tool searches every one of them).
src_roots=()
for dir in /usr/include /usr/share/perl /usr/share/perl5 /usr/lib/x86_64-linux-gnu/perl \
           /usr/lib/x86_64-linux-gnu/perl5 /usr/lib/python3 /usr/lib/python3.*; do
  if [ -d "$dir" ]; then src_roots+=("$dir"); fi
done
src_params="roots=$(IFS=,; echo "${src_roots[*]}")"
if wants src && ! cached "$src" "$src_stamp" "$src_params" "the source tree"; then
  say "Building the source tree $src (the pure ASCII files of ${src_roots[*]})"
  rm -rf "$src" "$src.part" "$src_stamp"
  mkdir -p "$src.part"
  find "${src_roots[@]}" -type f -size +0 -print0 2>/dev/null | copy_ascii_text "$src.part"
  keep "$src" "$src_stamp" "$src_params"
fi

# One large file of real text: the pure ASCII C headers of /usr/include one after the other (each
# ending with a line end; lines longer than 4,000 bytes left out, so that no tool cuts a line),
# repeated until the file has the size asked for.
srcfile_params="roots=/usr/include least=${srcfile_mb}MB"
if wants srcfile && ! cached "$srcfile" "$srcfile_stamp" "$srcfile_params" "the real-text single file"; then
  say "Building the real-text single file $srcfile (C headers, at least $srcfile_mb MB)"
  rm -f "$srcfile" "$srcfile.part" "$srcfile_stamp"
  find /usr/include -type f -name '*.h' -size +0 -print0 2>/dev/null | LC_ALL=C sort -z | perl -0 -e '
    use strict; use warnings;
    binmode STDOUT;
    while (my $path = <STDIN>) {
      chomp $path;
      next if -l $path || !-f _;
      open(my $in, "<:raw", $path) or next;
      local $/; my $data = <$in>; close $in;
      next if !defined $data || $data eq "" || $data =~ /[^\x09-\x0D\x20-\x7E]/ || $data =~ /\r/;
      $data .= "\n" if substr($data, -1) ne "\n";
      $data = join "", grep { length($_) <= 4000 } split /^/, $data;
      print $data;
    }
  ' > "$srcfile.one"
  one="$(stat -c %s "$srcfile.one")"
  [ "$one" -gt 0 ] || { echo "bench: no headers found to copy" >&2; exit 2; }
  : > "$srcfile.part"
  while [ "$(stat -c %s "$srcfile.part")" -lt $((srcfile_mb * 1000000)) ]; do
    cat "$srcfile.one" >> "$srcfile.part"
  done
  rm -f "$srcfile.one"
  keep "$srcfile" "$srcfile_stamp" "$srcfile_params"
fi

# Text beyond ASCII as this system carries it: the translated manual pages (uncompressed) and
# the message catalogues (as PO text, when msgunfmt is there). Only files that are UTF-8
# throughout, hold a character beyond ASCII and no control byte but white space are kept.
utf8_params="roots=/usr/share/man/*,/usr/share/locale least=${utf8_mb}MB"
if wants utf8 && ! cached "$utf8" "$utf8_stamp" "$utf8_params" "the UTF-8 text tree"; then
  say "Building the UTF-8 text tree $utf8 (translated text, at least $utf8_mb MB)"
  rm -rf "$utf8" "$utf8.part" "$utf8_stamp"
  mkdir -p "$utf8.part/raw"
  n=0
  for page in /usr/share/man/[a-z][a-z]*/man*/*.gz; do
    [ -f "$page" ] || continue
    n=$((n + 1))
    zcat -- "$page" > "$utf8.part/raw/man$n.txt" 2>/dev/null || rm -f "$utf8.part/raw/man$n.txt"
  done
  if command -v msgunfmt >/dev/null; then
    for catalogue in /usr/share/locale/*/LC_MESSAGES/*.mo; do
      [ -f "$catalogue" ] || continue
      n=$((n + 1))
      msgunfmt -o "$utf8.part/raw/po$n.po" -- "$catalogue" 2>/dev/null || rm -f "$utf8.part/raw/po$n.po"
    done
  fi
  find "$utf8.part/raw" -type f -print0 | perl -0 -e '
    use strict; use warnings; use Encode qw(decode FB_CROAK);
    my $dest = shift;
    my ($files, $bytes) = (0, 0);
    mkdir $dest;
    while (my $path = <STDIN>) {
      chomp $path;
      open(my $in, "<:raw", $path) or next;
      local $/; my $data = <$in>; close $in;
      next if !defined $data || $data !~ /[\x80-\xFF]/ || $data =~ /[\x00-\x08\x0E-\x1F\x7F]/;
      my $copy = $data;
      next if !eval { decode("UTF-8", $copy, FB_CROAK); 1 };
      (my $name = $path) =~ s{.*/}{};
      open(my $out, ">:raw", "$dest/$name") or die "$dest/$name: $!";
      print $out $data; close $out or die "$dest/$name: $!";
      ++$files; $bytes += length $data;
    }
    printf "  kept %d files, %.1f MB\n", $files, $bytes / 1e6;
  ' "$utf8.part/1"
  rm -rf "$utf8.part/raw"
  one="$(du -sb "$utf8.part/1" | cut -f1)"
  [ "$one" -gt 0 ] || { echo "bench: no UTF-8 text found" >&2; exit 2; }
  n=1
  while [ $((n * one)) -lt $((utf8_mb * 1000000)) ]; do
    n=$((n + 1))
    cp -r "$utf8.part/1" "$utf8.part/$n"
  done
  keep "$utf8" "$utf8_stamp" "$utf8_params"
fi

# target_of CORPUS: the folder or file the tools search.
target_of() {
  case "$1" in
    tree) echo "$tree" ;; src) echo "$src" ;; file) echo "$words" ;; srcfile) echo "$srcfile" ;;
    utf8) echo "$utf8" ;;
  esac
}
is_tree() { [ "$1" = tree ] || [ "$1" = src ] || [ "$1" = utf8 ]; }
# grep_locale CASE-INDEX: GNU grep runs in the C locale, on UTF-8 text in C.UTF-8.
grep_locale() { if [ "${c_corpus[$1]}" = utf8 ]; then echo C.UTF-8; else echo C; fi; }

say "Corpora"
corpus_lines=()
for corp in src srcfile tree file utf8; do
  wants "$corp" || continue
  target="$(target_of "$corp")"
  if is_tree "$corp"; then
    files="$(find "$target" -type f | wc -l)"
    bytes="$(du -sb "$target" | cut -f1)"
    line="$(printf '%s: %.0f MB in %d files' "$corp" "$(div "$bytes" 1000000)" "$files")"
  else
    bytes="$(stat -c %s "$target")"
    line="$(printf '%s: %.0f MB, %d lines' "$corp" "$(div "$bytes" 1000000)" "$(wc -l < "$target")")"
  fi
  corpus_lines+=("$line")
  echo "  $line ($target)"
done

# ---------------------------------------------------------------------------------------------
# Cases. Each gives the three tools the same question, each in its own syntax: sfgrep's regular
# expressions write alternation as \|, so does grep's basic syntax, rg writes |.

c_corpus=(); c_name=(); c_sftext=(); c_sfopts=(); c_gpat=(); c_gflags=(); c_rpat=(); c_rflags=()
# add_case CORPUS NAME SFGREP-TEXT SFGREP-LETTERS GREP-PATTERN GREP-FLAG RG-PATTERN RG-FLAG
add_case() {
  c_corpus+=("$1"); c_name+=("$2"); c_sftext+=("$3"); c_sfopts+=("$4")
  c_gpat+=("$5"); c_gflags+=("$6"); c_rpat+=("$7"); c_rflags+=("$8")
}
# Real source text: a function name that stands in a few hundred lines, a keyword, a word with
# many case forms, a keyword as a whole word, and patterns as one searches code with.
rare_code="mutex_trylock"
for corp in src srcfile; do
  wants "$corp" || continue
  add_case "$corp" "rare literal"        "$rare_code"     ""  "$rare_code"     ""   "$rare_code"    ""
  add_case "$corp" "common literal"      "return"         ""  "return"         ""   "return"        ""
  add_case "$corp" "rare, ignore case"   "$rare_code"     I   "$rare_code"     -i   "$rare_code"    -i
  add_case "$corp" "ignore case"         "error"          I   "error"          -i   "error"         -i
  add_case "$corp" "whole word"          "struct"         R   "struct"         -w   "struct"        -w
  add_case "$corp" "regex class"         'pthread_[a-z]*_t' W 'pthread_[a-z]*_t' "" 'pthread_[a-z]*_t' ""
  add_case "$corp" "regex alternation"   'error\|warning' W   'error\|warning' ""   'error|warning' ""
  add_case "$corp" "file names only"     "$rare_code"     M   "$rare_code"     -l   "$rare_code"    -l
  # Back-references (rg needs its PCRE2 engine for them): one that never matches but whose
  # required string is common, and one that matches a few hundred lines.
  add_case "$corp" "back-ref, no match"  '\(ab\)\1x'     W   '\(ab\)\1x'     ""   '(ab)\1x'      -P
  add_case "$corp" "back-ref"            '#define \([A-Z_]*\) \1$' W '#define \([A-Z_]*\) \1$' "" '#define ([A-Z_]*) \1$' -P
done
for corp in tree file; do
  wants "$corp" || continue
  if [ "$corp" = tree ]; then common=return; else common=time; fi
  add_case "$corp" "rare literal"        "$rare_word"     ""  "$rare_word"     ""   "$rare_word"    ""
  add_case "$corp" "common literal"      "$common"        ""  "$common"        ""   "$common"       ""
  add_case "$corp" "ignore case"         "error"          I   "error"          -i   "error"         -i
  add_case "$corp" "whole word"          "int"            R   "int"            -w   "int"           -w
  add_case "$corp" "regex alternation"   'error\|warning' W   'error\|warning' ""   'error|warning' ""
  add_case "$corp" "regex leading class" '[a-z]*tion'     W   '[a-z]*tion'     ""   '[a-z]*tion'    ""
  add_case "$corp" "file names only"     "$common"        M   "$common"        -l   "$common"       -l
done

# UTF-8 text: search texts beyond ASCII (German, French, Russian), plain and ignoring case, and
# an ASCII word for comparison.
if wants utf8; then
  add_case utf8 "non-ASCII literal"      "für"            ""  "für"            ""   "für"           ""
  add_case utf8 "rare non-ASCII literal" "Schlüssel"      ""  "Schlüssel"      ""   "Schlüssel"     ""
  add_case utf8 "non-ASCII, ignore case" "ÉCHEC"          I   "ÉCHEC"          -i   "ÉCHEC"         -i
  add_case utf8 "Cyrillic, ignore case"  "ФАЙЛ"           I   "ФАЙЛ"           -i   "ФАЙЛ"          -i
  add_case utf8 "non-ASCII whole word"   "für"            R   "für"            -w   "für"           -w
  add_case utf8 "ASCII, ignore case"     "error"          I   "error"          -i   "error"         -i
fi

# command_of TOOL CASE-INDEX: sets the array cmd to the tool's command line for that case.
command_of() {
  local tool="$1" i="$2" target letters
  target="$(target_of "${c_corpus[$i]}")"
  glocale="$(grep_locale "$i")"
  case "$tool" in
    grep)
      cmd=(grep -n)
      if is_tree "${c_corpus[$i]}"; then cmd=(grep -rn); fi
      if [ -n "${c_gflags[$i]}" ]; then cmd+=("${c_gflags[$i]}"); fi
      cmd+=(-e "${c_gpat[$i]}" "$target") ;;
    rg|rgj)
      cmd=(rg -n --no-ignore --hidden)
      if [ "$tool" = rg ]; then cmd=(rg -j1 -n --no-ignore --hidden); fi
      # Mapping a big file is very slow on these virtual machines; read it into a buffer.
      if ! is_tree "${c_corpus[$i]}"; then cmd+=(--no-mmap); fi
      if [ -n "${c_rflags[$i]}" ]; then cmd+=("${c_rflags[$i]}"); fi
      cmd+=(-e "${c_rpat[$i]}" "$target") ;;
    sfgrep|sfgrepj|before)
      letters="${c_sfopts[$i]}"
      if is_tree "${c_corpus[$i]}"; then letters="C$letters"; fi
      local binary="$sfgrep"
      if [ "$tool" = before ]; then binary="$work/sfgrep-before"; fi
      cmd=("$binary" -S "${c_sftext[$i]}" -P "$target" -F '*')
      # The sfgrep column is the one-thread run; an earlier sfgrep has no -j.
      if [ "$tool" = sfgrep ]; then cmd+=(-j 1); fi
      if [ -n "$letters" ]; then cmd+=(-O "$letters"); fi ;;
  esac
}

# The same as one line of shell, with GNU grep in its locale (grep_locale; set by command_of).
command_text() {
  local text="" arg
  if [ "${cmd[0]}" = grep ]; then text="LC_ALL=$glocale "; fi
  for arg in "${cmd[@]}"; do text+="$(printf '%q' "$arg") "; done
  printf '%s' "${text% }"
}

run_cmd() {
  if [ "${cmd[0]}" = grep ]; then LC_ALL="$glocale" "${cmd[@]}"; else "${cmd[@]}"; fi
}

disagreements=0

# ---------------------------------------------------------------------------------------------
# Agreement. On the single file the tools must report the very same line numbers: grep and rg
# print "N:line", sfgrep prints a location line, "N<TAB>line" per matching line and a summary,
# so only its lines that begin with digits and a tab are counted. On the tree the counts of
# matching lines and of files named are compared; there sfgrep reports a line longer than its
# line room (minified scripts) in pieces, each under the same number, so a line number repeated
# within one file counts once.

line_numbers() {  # TOOL CASE-INDEX: the matching line numbers, one a line
  command_of "$1" "$2"
  if [ "$1" = sfgrep ]; then
    { run_cmd || true; } | LC_ALL=C awk -F'\t' '/^[0-9]+\t/ { print $1 }'
  else
    { run_cmd || true; } | LC_ALL=C cut -d: -f1
  fi
}

tree_count() {  # TOOL CASE-INDEX: matching lines, or files for the names-only case
  command_of "$1" "$2"
  if [ "$1" = sfgrep ]; then
    if [ "${c_sfopts[$2]}" = M ]; then
      { run_cmd || true; } | LC_ALL=C grep -c '^/' || true
    else
      { run_cmd || true; } | LC_ALL=C awk -F'\t' '
        /^\// { last = ""; next }
        /^[0-9]+\t/ && $1 != last { ++n; last = $1 }
        END { print n + 0 }'
    fi
  else
    { run_cmd || true; } | wc -l
  fi
}

loud() {
  printf '\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n'
  printf '!!! DISAGREEMENT: %s\n' "$@"
  printf '!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n'
}

say "Checking that the tools agree (single file: the same line numbers; tree: the same counts)"
for i in "${!c_name[@]}"; do
  name="${c_name[$i]}"
  corp="${c_corpus[$i]}"
  if ! is_tree "$corp"; then
    if [ "$name" = "file names only" ]; then continue; fi
    declare -A lines=() sums=()
    for tool in grep rg sfgrep; do
      line_numbers "$tool" "$i" > "$work/numbers"
      lines[$tool]="$(wc -l < "$work/numbers")"
      sums[$tool]="$(md5sum < "$work/numbers" | cut -c1-32)"
    done
    if [ "${sums[grep]}" = "${sums[sfgrep]}" ] && [ "${sums[rg]}" = "${sums[sfgrep]}" ]; then
      printf '  %-7s %-20s agree: %d matching lines, the same line numbers\n' "$corp" "$name" "${lines[sfgrep]}"
    else
      disagreements=$((disagreements + 1))
      loud "single file $corp, $name: grep ${lines[grep]} lines, rg ${lines[rg]} lines," \
           "sfgrep ${lines[sfgrep]} lines (or the same counts at other line numbers)"
    fi
    unset lines sums
  else
    # The copied tree holds minified scripts and other text whose lines sfgrep reports in
    # pieces: there only the literal cases are compared. The source tree is compared in full.
    if [ "$corp" = tree ]; then
      case "$name" in "rare literal"|"common literal"|"file names only") ;; *) continue ;; esac
    fi
    g="$(tree_count grep "$i")"; r="$(tree_count rg "$i")"; s="$(tree_count sfgrep "$i")"
    unit="matching lines"; [ "$name" = "file names only" ] && unit="files"
    if [ "$g" = "$s" ] && [ "$r" = "$s" ]; then
      printf '  %-7s %-20s agree: %d %s\n' "$corp" "$name" "$s" "$unit"
    else
      disagreements=$((disagreements + 1))
      loud "$corp, $name: grep $g, rg $r, sfgrep $s $unit"
    fi
  fi
done
# On the trees sfgrep on every core lists the very bytes that it lists on one thread.
for i in "${!c_name[@]}"; do
  is_tree "${c_corpus[$i]}" || continue
  command_of sfgrep "$i"; one="$({ run_cmd || true; } | md5sum)"
  command_of sfgrepj "$i"; many="$({ run_cmd || true; } | md5sum)"
  if [ "$one" = "$many" ]; then
    printf '  %-7s %-20s sfgrep -j lists the bytes of sfgrep -j 1\n' "${c_corpus[$i]}" "${c_name[$i]}"
  else
    disagreements=$((disagreements + 1))
    loud "${c_corpus[$i]}, ${c_name[$i]}: sfgrep -j lists other bytes than sfgrep -j 1"
  fi
done
# Every file of a tree is text that the format check accepts: none may be left out.
for corp in tree src utf8; do
  wants "$corp" || continue
  target="$(target_of "$corp")"
  files="$(find "$target" -type f | wc -l)"
  summary="$("$sfgrep" -S "$rare_word" -P "$target" -F '*' -O C | tail -n 1 || true)"
  searched="$(printf '%s' "$summary" | sed -n 's/.* \([0-9][0-9]*\) file(s) searched.*/\1/p')"
  if [ "$searched" = "$files" ]; then
    echo "  $corp: sfgrep searched all $searched files"
  else
    disagreements=$((disagreements + 1))
    loud "$corp: sfgrep searched ${searched:-?} of $files files ($summary)"
  fi
done

# ---------------------------------------------------------------------------------------------
# Timing and peak memory

# How often the system has dropped its page cache (empty where it does not tell).
cache_drops() { awk '$1 == "drop_pagecache" { print $2 }' /proc/vmstat 2>/dev/null || true; }

say "Timing: hyperfine, 1 warm-up run and $runs timed runs per command, output into a pipe"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "  $(nproc) cores; load average before: $load_before"
declare -A median=() cpu=() peak=()
for i in "${!c_name[@]}"; do
  printf '\n-- %s: %s\n' "${c_corpus[$i]}" "${c_name[$i]}"
  case_tools=("${tools[@]}")
  if is_tree "${c_corpus[$i]}"; then case_tools+=(rgj sfgrepj); fi
  args=()
  for tool in "${case_tools[@]}"; do
    command_of "$tool" "$i"
    args+=(-n "$tool" "$(command_text)")
  done
  # Some virtual machines drop their page cache now and then; a case during which that happened
  # timed reads from the disk for some of its runs, and is timed again.
  for attempt in 1 2; do
    drops_before="$(cache_drops)"
    hyperfine --warmup 1 --runs "$runs" --output=pipe --ignore-failure --style basic \
      --export-csv "$work/times.csv" "${args[@]}"
    if [ "$(cache_drops)" = "$drops_before" ]; then break; fi
    echo "  the system dropped its page cache during this case"
    if [ "$attempt" = 1 ]; then echo "  timing it again"; fi
  done
  # command,mean,stddev,median,user,system,...: the processor time (user + system, means) tells
  # the tools apart also when other work on the machine stretches the wall time.
  while IFS=, read -r tool _ _ med user system _; do
    median["$i,$tool"]="$med"
    cpu["$i,$tool"]="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
  done < <(tail -n +2 "$work/times.csv")
  for tool in "${case_tools[@]}"; do
    command_of "$tool" "$i"
    if [ "$tool" = grep ]; then
      /usr/bin/time -v -o "$work/time.txt" env LC_ALL="$glocale" "${cmd[@]}" | cat > /dev/null || true
    else
      /usr/bin/time -v -o "$work/time.txt" "${cmd[@]}" | cat > /dev/null || true
    fi
    peak["$i,$tool"]="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  done
done
echo
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "  load average after: $load_after"

# ---------------------------------------------------------------------------------------------
# Table

table="$work/table.md"
{
  printf 'Corpora: %s.\n' "$(IFS=';'; echo "${corpus_lines[*]}" | sed 's/;/; /g')"
  printf 'sfgrep from %s. Medians of %d warm runs in seconds, output into a pipe;\n' "$built_from" "$runs"
  printf 'processor time (user + system, means) in seconds; peak memory (max RSS) in MB.\n'
  printf '%d cores, load average %s before and %s after the timing.\n\n' "$(nproc)" \
    "$load_before" "$load_after"
  extra_head=""; extra_rule=""
  if [ -n "${SIFTON_SFGREP_BEFORE:-}" ]; then
    extra_head=" before | sfgrep/before | CPU before | CPU sfgrep/before | before MB |"
    extra_rule="--:|--:|--:|--:|--:|"
  fi
  echo "| corpus | case | grep | rg -j1 | sfgrep -j1 | sfgrep/grep | sfgrep/rg | CPU grep | CPU rg | CPU sfgrep | CPU sfgrep/grep | CPU sfgrep/rg | grep MB | rg MB | sfgrep MB | rg | sfgrep -j | sfgrep -j/rg | sfgrep -j/-j1 | CPU rg | CPU sfgrep -j | sfgrep -j MB |$extra_head"
  echo "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|$extra_rule"
  for i in "${!c_name[@]}"; do
    g="${median[$i,grep]}"; r="${median[$i,rg]}"; s="${median[$i,sfgrep]}"
    cg="${cpu[$i,grep]}"; cr="${cpu[$i,rg]}"; cs="${cpu[$i,sfgrep]}"
    printf '| %s | %s | %.3f | %.3f | %.3f | %.2fx | %.2fx | %.3f | %.3f | %.3f | %.2fx | %.2fx | %.1f | %.1f | %.1f |' \
      "${c_corpus[$i]}" "${c_name[$i]}" "$g" "$r" "$s" \
      "$(div "$s" "$g")" "$(div "$s" "$r")" \
      "$cg" "$cr" "$cs" "$(div "$cs" "$cg")" "$(div "$cs" "$cr")" \
      "$(div "${peak[$i,grep]}" 1024)" "$(div "${peak[$i,rg]}" 1024)" \
      "$(div "${peak[$i,sfgrep]}" 1024)"
    if is_tree "${c_corpus[$i]}"; then
      rj="${median[$i,rgj]}"; sj="${median[$i,sfgrepj]}"
      printf ' %.3f | %.3f | %.2fx | %.2fx | %.3f | %.3f | %.1f |' "$rj" "$sj" "$(div "$sj" "$rj")" "$(div "$sj" "$s")" \
        "${cpu[$i,rgj]}" "${cpu[$i,sfgrepj]}" "$(div "${peak[$i,sfgrepj]}" 1024)"
    else
      printf ' | | | | | | |'
    fi
    if [ -n "${SIFTON_SFGREP_BEFORE:-}" ]; then
      b="${median[$i,before]}"; cb="${cpu[$i,before]}"
      printf ' %.3f | %.2fx | %.3f | %.2fx | %.1f |' "$b" "$(div "$s" "$b")" "$cb" "$(div "$cs" "$cb")" \
        "$(div "${peak[$i,before]}" 1024)"
    fi
    printf '\n'
  done
} > "$table"

say "Results"
cat "$table"
cp "$table" "$corpus/last-results.md"
if [ -n "${SIFTON_TABLE:-}" ]; then cp "$table" "$SIFTON_TABLE"; fi
echo
echo "(also in $corpus/last-results.md)"
if [ "$disagreements" -gt 0 ]; then
  loud "$disagreements check(s) above found the tools reporting different results"
  exit 3
fi
