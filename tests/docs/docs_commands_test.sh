#!/usr/bin/env bash
# Runs the shell commands of README.md and docs/*.md as written, so that the docs cannot
# drift from the programs. Every fenced ```sh block runs with bash -e, a page's blocks in
# order in one scratch folder of the page's own (HOME and the working folder), as a reader
# would follow it. The folder starts with the sample files the commands name, the build tree
# linked as ./build, the build's rgbcurves first on PATH, its frei0r filter found by FFmpeg,
# melt and GStreamer, and its GStreamer element by GStreamer.
#
# A block that cannot run here has this comment on the line right before its fence:
#
#   <!-- not run: REASON -->
#
# A block whose first line starts with "$ " is a console transcript: each "$ " line runs, and
# the lines after it, up to the next "$ ", must appear in its standard output in that order,
# where "…" stands for any text and a line of only "…" for lines left out. A block also fails
# when the frei0r filter refuses its preset or settings (it lets the host go on regardless).
#
# The samples (make_samples below; add any new name a doc uses): in.png, picture.png, in.exr,
# clip.mp4 (with sound), clip.mkv, clip.mov, clip.webm, input.mp4, input_1921x1081.mp4, long.mov (190
# s, one frame a second), shoot/ (pictures and a video in two folders), inputs.txt (a mixed
# list), the README's look.json and ~/looks/warm.json, timelines.md's fade.json (with a.json),
# base.json and skin.acv.
#
#   docs_commands_test.sh SOURCE_DIR BUILD_DIR FREI0R_DIR
set -uo pipefail

source_dir=$1
build_dir=$2
frei0r_dir=$3

# FFmpeg, melt and GStreamer cannot load a filter built with a sanitizer; the docs' commands
# are the same in every build.
if [ -n "${RGBCURVES_SANITIZED:-}" ] || [ "${RGBCURVES_BUILD_SANITIZED:-0}" = 1 ]; then
  echo "skipped in the sanitized build"
  exit 77
fi
for tool in ffmpeg oiiotool melt gst-launch-1.0 gst-inspect-1.0; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: run scripts/install-deps"; exit 1; }
done

scratch=$(mktemp -d /tmp/rgbcurves-docs.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
samples="$scratch/samples"
blocks="$scratch/blocks"
mkdir -p "$samples" "$blocks" "$scratch/pages"

# ---- The blocks: NNN.sh, with NNN.where (FILE:LINE) and, when marked, NNN.skip ----
(cd "$source_dir" && awk -v out="$blocks" '
  FNR == 1 { previous = "" }
  !inside && /^```sh[[:space:]]*$/ {
    inside = 1
    name = sprintf("%s/%03d", out, ++count)
    print FILENAME ":" FNR > (name ".where")
    close(name ".where")
    if (previous ~ /^<!-- not run: .+ -->$/) {
      print previous > (name ".skip")
      close(name ".skip")
    }
    printf "" > (name ".sh")
    next
  }
  inside && /^```/ { inside = 0; close(name ".sh"); previous = ""; next }
  inside { print > (name ".sh"); next }
  { previous = $0 }' README.md docs/*.md)

# json_block FILE AFTER: the first ```json block in FILE after the first line matching AFTER.
json_block() {
  awk -v after="$2" '
    !found && $0 ~ after { found = 1; next }
    found && !inside && /^```json/ { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }' "$source_dir/$1"
}

# ---- Sample files, named as the docs name them ----
cd "$samples"
ln -s "$build_dir" build
export PATH="$build_dir/bin:$PATH"
export FREI0R_PATH="$frei0r_dir:/usr/lib/frei0r-1"
export GST_REGISTRY="$scratch/gst-registry.bin"
export GST_PLUGIN_PATH="$build_dir/lib/gstreamer-1.0"
unset RGBCURVES RGBCURVES_EFFECT RGBCURVES_LOOKS DISPLAY WAYLAND_DISPLAY

make_samples() {
  set -e
  json_block README.md '^## Presets' >look.json
  mkdir -p looks
  json_block README.md 'saved as `~/looks/warm.json`' >looks/warm.json
  json_block docs/timelines.md '^# Timelines' >fade.json
  for f in look.json looks/warm.json fade.json; do [ -s "$f" ] || { echo "no $f in the docs"; return 1; }; done
  echo '{"curves": {"master": [[0, 0], [128, 120], [255, 255]]}}' >a.json # fade.json's start
  echo '{"curves": {"blue": [[0, 10], [255, 240]]}}' >base.json
  rgbcurves export-curves --look warm-skin skin.acv >/dev/null 2>&1

  local quiet=(-v error -nostdin -y)
  ffmpeg "${quiet[@]}" -f lavfi -i testsrc2=size=64x48 -frames:v 1 in.png
  cp in.png picture.png
  oiiotool in.png -d half -o in.exr
  # Short clips with sound; the long one is a minute of frames per part at 1 frame a second.
  local picture=(-f lavfi -i testsrc2=size=64x48:rate=10) sound=(-f lavfi -i sine=frequency=440)
  ffmpeg "${quiet[@]}" "${picture[@]}" "${sound[@]}" -t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac clip.mp4
  cp clip.mp4 input.mp4
  ffmpeg "${quiet[@]}" "${picture[@]}" -frames:v 10 -c:v ffv1 clip.mkv
  ffmpeg "${quiet[@]}" "${picture[@]}" -frames:v 10 -c:v prores_ks -pix_fmt yuv422p10le clip.mov
  ffmpeg "${quiet[@]}" "${picture[@]}" -frames:v 10 -c:v libvpx -b:v 200k clip.webm
  # testsrc2 makes even sizes only; 4:4:4 holds odd ones.
  ffmpeg "${quiet[@]}" -f lavfi -i testsrc2=size=1920x1080:rate=10 -frames:v 2 \
    -vf scale=1921:1081,format=yuv444p -c:v libx264 input_1921x1081.mp4
  ffmpeg "${quiet[@]}" -f lavfi -i testsrc2=size=64x36:rate=1 "${sound[@]}" -t 190 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac long.mov
  # A shoot of pictures and videos in two folders, and a mixed list of them.
  mkdir -p shoot/day1 shoot/day2
  cp in.png shoot/day1/a.png
  ffmpeg "${quiet[@]}" "${picture[@]}" -frames:v 5 -c:v libx264 -pix_fmt yuv420p shoot/day1/a.mov
  ffmpeg "${quiet[@]}" -f lavfi -i testsrc2=size=40x30 -frames:v 1 shoot/day2/b.jpg
  printf '%s\n' "# a mixed list" shoot/day1/a.png shoot/day1/a.mov shoot/day2/b.jpg >inputs.txt
}
started=$SECONDS
if ! (make_samples) >"$scratch/samples.log" 2>&1; then
  echo "FAIL: the sample files could not be made:"
  cat "$scratch/samples.log"
  exit 1
fi

echo "samples made ($((SECONDS - started)) s)"

# melt passes over a filter it cannot find without a word: the hosts must find ours first.
if ! grep -q '^  - frei0r\.rgbcurves$' <<<"$(melt -query filters 2>/dev/null)" ||
  ! gst-inspect-1.0 frei0r-filter-rgbcurves >/dev/null 2>&1; then
  echo "FAIL: melt or GStreamer does not find the filter in $frei0r_dir"
  exit 1
fi

# ---- Running them ----
failures=0
ran=0
skipped=0

# literal TEXT: TEXT as a shell pattern that matches only itself.
literal() {
  local text=$1
  text=${text//\\/\\\\}
  text=${text//\*/\\*}
  text=${text//\?/\\?}
  text=${text//\[/\\[}
  printf '%s' "$text"
}

# glob_of LINE: the documented line as a shell pattern ("…" matching anything).
glob_of() {
  local line=$1 pattern=""
  while [[ $line == *…* ]]; do
    pattern+=$(literal "${line%%…*}")'*'
    line=${line#*…}
  done
  printf '%s' "$pattern$(literal "$line")"
}

# check_output EXPECTED_FILE ACTUAL_FILE: each expected line matches a later actual line.
check_output() {
  local expected actual pattern
  local -a lines
  mapfile -t lines <"$2"
  local at=0
  while IFS= read -r expected; do
    [[ $expected =~ ^[[:space:]]*…[[:space:]]*$ ]] && continue
    pattern=$(glob_of "$expected")
    while [ $at -lt ${#lines[@]} ]; do
      actual=${lines[$at]}
      at=$((at + 1))
      # shellcheck disable=SC2053 # the pattern is meant to match
      [[ $actual == $pattern ]] && continue 2
    done
    echo "no line like: $expected"
    return 1
  done <"$1"
}

# run_transcript BLOCK: each "$ " command, its output checked against the lines after it.
run_transcript() {
  local block=$1 command="" line
  local expected="$scratch/expected" actual="$scratch/actual"
  run_command() {
    [ -n "$command" ] || return 0
    if ! timeout 120 bash -c "$command" >"$actual" 2>>"$scratch/block.log"; then
      echo "\$ $command: failed"
      return 1
    fi
    check_output "$expected" "$actual" || {
      echo "\$ $command: printed"
      cat "$actual"
      return 1
    }
  }
  : >"$expected"
  while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
      run_command || return 1
      command=${line#\$ }
      : >"$expected"
    else
      printf '%s\n' "$line" >>"$expected"
    fi
  done <"$block"
  run_command
}

for block in "$blocks"/*.sh; do
  base=${block%.sh}
  where=$(cat "$base.where")
  if [ -f "$base.skip" ]; then
    skipped=$((skipped + 1))
    echo "not run: $where: $(sed 's/^<!-- not run: \(.*\) -->$/\1/' "$base.skip")"
    continue
  fi
  page=${where%:*}
  folder="$scratch/pages/${page//\//-}"
  [ -d "$folder" ] || cp -a "$samples" "$folder" || exit 1
  cd "$folder" || exit 1
  export HOME="$folder"
  ran=$((ran + 1))
  : >"$scratch/block.log"
  started=$SECONDS
  if head -n 1 "$block" | grep -q '^\$ '; then
    run_transcript "$block" >>"$scratch/block.log" 2>&1
  else
    timeout 120 bash -e "$block" </dev/null >>"$scratch/block.log" 2>&1
  fi
  status=$?
  # The filter never stops its host: a preset or setting it refuses is only this line.
  if [ $status -eq 0 ] && grep -q '^rgbcurves (frei0r): ' "$scratch/block.log"; then
    status=1
  fi
  if [ $status -eq 0 ]; then
    echo "ran: $where ($((SECONDS - started)) s)"
  else
    failures=$((failures + 1))
    echo "FAIL: $where (status $status):"
    sed 's/^/    /' "$block"
    echo "  said:"
    tail -n 15 "$scratch/block.log" | sed 's/^/    /'
  fi
done

echo "$ran blocks run, $skipped not run, $failures failed"
[ $ran -gt 0 ] && [ $failures -eq 0 ]
