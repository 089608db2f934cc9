#!/usr/bin/env bash
# The manual and the shell completions against the program itself: the manual has a section
# for every command of --help naming exactly that command's options, the sections a manual
# needs and no groff warnings; bash's and zsh's completions offer commands, options, looks,
# formats, folders and files; an install puts all three where man, bash and zsh look. Every
# --help fits 80 columns and ends with examples.
set -euo pipefail

source_dir=${RGBCURVES_SOURCE_DIR:?}
build_dir=${RGBCURVES_BUILD_DIR:?}
program="$build_dir/bin/rgbcurves"
manual="$source_dir/share/man/man1/rgbcurves.1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# ---- The manual ----
common="--help --help-all --preset --look --set --effect --max-pixels"
commands=$("$program" --help | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in rgbcurves --help"
for command in $commands; do
  section=$(sed 's/\\-/-/g' "$manual" |
    awk -v c="$command" '/^\.SS / { inside = ($2 == c) } /^\.SH / { inside = 0 } inside')
  [ -n "$section" ] || { fail "the manual has no section for $command"; continue; }
  in_help=$("$program" "$command" --help | grep -oE '^ +(-[a-z],)?--[a-z0-9-]+' |
    grep -oE -- '--[a-z0-9-]+' | sort -u)
  in_manual=$(grep -oE -- '--[a-z0-9-]+' <<<"$section" | sort -u || true)
  for option in $in_help; do
    [[ " $common " == *" $option "* ]] || grep -qx -- "$option" <<<"$in_manual" ||
      fail "the manual's $command section does not name $option"
  done
  for option in $in_manual; do
    [[ " $common " == *" $option "* ]] || grep -qx -- "$option" <<<"$in_help" ||
      fail "the manual's $command section names $option, which $command does not take"
  done
done
for heading in "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -qx "\.SH $heading" "$manual" || fail "the manual has no $heading section"
done
for variable in RGBCURVES_EFFECT RGBCURVES_THREADS SLURM_ARRAY_TASK_ID JOB_COMPLETION_INDEX; do
  grep -q "$variable" "$manual" || fail "the manual's ENVIRONMENT does not name $variable"
done
warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

# ---- --help fits 80 columns and ends with examples ----
for command in "" $commands; do
  help=$("$program" $command --help)
  long=$(awk 'length > 80' <<<"$help")
  [ -z "$long" ] || fail "rgbcurves $command --help has lines past 80 columns: $long"
  examples=$(sed -n '/^Examples:$/,$ p' <<<"$help" | grep -c '^  \$ rgbcurves ' || true)
  [ "$examples" -ge 2 ] || fail "rgbcurves $command --help does not end with examples"
done
long=$("$program" --help-all | awk 'length > 80')
[ -z "$long" ] || fail "rgbcurves --help-all has lines past 80 columns: $long"

# ---- Fixtures: a folder of files, and a user's looks folder ----
mkdir -p "$work/files/shots" "$work/my-looks"
touch "$work/files/picture.png" "$work/files/pixels.tif"
echo '{}' >"$work/my-looks/my-grade.json"
files="$work/files"

# ---- bash ----
# complete WORDS...: the words of a command line, the last being completed.
bash_complete() {
  PATH="$build_dir/bin:$PATH" RGBCURVES_LOOKS="$work/my-looks" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _rgbcurves 2>/dev/null
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$source_dir/share/bash-completion/completions/rgbcurves" "$@"
}
# expect SHELL "WORDS" "WANTED" [EXACT]: the offers contain every word of WANTED (or, with
# EXACT, are just those).
expect() {
  local shell=$1 line=$2 wanted=$3 exact=${4:-} got word words
  read -ra words <<<"$line"
  [[ $line != *" " ]] || words+=("") # completing a word not yet begun
  got=$("${shell}_complete" "${words[@]}")
  if [ -n "$exact" ]; then
    [ "$got" = "$wanted" ] || fail "$shell: '$line' offers '$got', expected exactly '$wanted'"
    return
  fi
  for word in $wanted; do
    [[ " $got " == *" $word "* ]] || fail "$shell: '$line' offers '$got', without $word"
  done
}
expect bash "rgbcurves re" "render " exact
expect bash "rgbcurves export-" "export-curves export-lut " exact
expect bash "rgbcurves render --lo" "--look " exact
expect bash "rgbcurves batch --sh" "--shard --shards " exact
expect bash "rgbcurves render --look " "warm-skin teal-orange my-grade"
expect bash "rgbcurves render --look wa" "warm-skin "
expect bash "rgbcurves render --format b" "bgra " exact
expect bash "rgbcurves render --crf " "" exact
expect bash "rgbcurves render $files/pi" "$files/picture.png $files/pixels.tif " exact
expect bash "rgbcurves batch --out $files/" "$files/shots " exact
expect bash "rgbcurves render --preset $files/pic" "$files/picture.png " exact

# ---- zsh ----
# The completion function with the completion system's builtins replaced by ones that print
# what they are given.
zsh_complete() {
  PATH="$build_dir/bin:$PATH" RGBCURVES_LOOKS="$work/my-looks" zsh -f -c '
    zmodload zsh/parameter
    compadd() {
      [[ $1 == -a ]] && { print -l -- ${(P)2}; return }
      [[ $1 == -- ]] && shift
      print -l -- "$@" | grep -- "^$PREFIX"
    }
    _describe() { local n; for n in ${(P)4}; do [[ $n == $PREFIX* ]] && print -- ${n%%:*}; done }
    _files() { print -l -- $PREFIX*(N) }
    _directories() { print -l -- $PREFIX*(N/) }
    _alternative() { local spec; for spec in "$@"; do eval ${spec#*:*:}; done }
    file=$1; shift
    words=("$@"); CURRENT=$#; PREFIX=${words[CURRENT]}
    source $file' _ "$source_dir/share/zsh/site-functions/_rgbcurves" "$@" |
    grep -- "^${*: -1}" | sort | tr '\n' ' ' || true
}
expect zsh "rgbcurves re" "render " exact
expect zsh "rgbcurves render --lo" "--look " exact
expect zsh "rgbcurves batch --sh" "--shard --shards " exact
expect zsh "rgbcurves render --look " "warm-skin teal-orange my-grade"
expect zsh "rgbcurves render --format b" "bgra " exact
expect zsh "rgbcurves render --crf " "" exact
expect zsh "rgbcurves render $files/pi" "$files/picture.png $files/pixels.tif " exact
expect zsh "rgbcurves batch --out $files/" "$files/shots " exact

# ---- Installed where they are looked for ----
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for file in share/man/man1/rgbcurves.1 share/bash-completion/completions/rgbcurves \
  share/zsh/site-functions/_rgbcurves share/doc/rgbcurves/README.md; do
  [ -f "$work/prefix/$file" ] || fail "the install has no $file"
done
MANPATH="$work/prefix/share/man" man -w rgbcurves >/dev/null 2>&1 || fail "man does not find rgbcurves"

if [ "$failures" -gt 0 ]; then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
