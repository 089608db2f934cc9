# Shared by the tests that run the plug-in inside real hosts: sourced, not run.
# Environment (from CTest): FREI0R_PLUGIN_DIR, RGBCURVES_CLI, RGBCURVES_BUILD_SANITIZED.
set -euo pipefail

# The stock hosts cannot load a sanitizer-built plug-in.
if [ -n "${RGBCURVES_SANITIZED:-}" ] || [ "${RGBCURVES_BUILD_SANITIZED:-0}" = 1 ]; then
  echo "skipped: the plug-in is built with a sanitizer, which the stock hosts cannot load"
  exit 77
fi

plugin_dir=${FREI0R_PLUGIN_DIR:?FREI0R_PLUGIN_DIR must name the folder of rgbcurves.so}
cli=${RGBCURVES_CLI:?RGBCURVES_CLI must name the rgbcurves command-line host}
[ -f "$plugin_dir/rgbcurves.so" ] || { echo "no $plugin_dir/rgbcurves.so" >&2; exit 1; }
[ -x "$cli" ] || { echo "no command-line host at $cli" >&2; exit 1; }
export FREI0R_PATH=$plugin_dir
unset RGBCURVES_EFFECT # the plug-in must find the effect beside itself

work=$(mktemp -d "${TMPDIR:-/tmp}/frei0r-host-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Two presets with different curves on all four channels.
cat >"$work/warm.json" <<'JSON'
{ "version": 1, "description": "warm, lifted shadows",
  "curves": { "master": [[0, 0], [64, 80], [192, 210], [255, 255]],
              "red": [[0, 10], [128, 150], [255, 245]],
              "green": [[0, 0], [128, 120], [255, 255]],
              "blue": [[0, 20], [255, 230]] } }
JSON
cat >"$work/cool.json" <<'JSON'
{ "version": 1, "description": "cool, flat",
  "curves": { "master": [[0, 16], [255, 235]],
              "blue": [[0, 0], [100, 140], [255, 255]] } }
JSON

# Raw pixels of image or video files, in one pixel format: raw_pixels FORMAT OUT FILE...
raw_pixels() {
  local format=$1 out=$2; shift 2
  : >"$out"
  local file
  for file in "$@"; do
    ffmpeg -v error -nostdin -i "$file" -f rawvideo -pix_fmt "$format" - >>"$out"
  done
}

# The command-line host's rendering of pictures in "bgra":
# reference_render OUT_PREFIX PRESET SET_ITEMS PICTURE...  (PRESET and SET_ITEMS may be
# empty; SET_ITEMS is ';'-separated). Writes OUT_PREFIX_<n>.png, one per picture.
reference_render() {
  local prefix=$1 preset=$2 items=$3; shift 3
  local args=(--format bgra)
  [ -z "$preset" ] || args+=(--preset "$preset")
  local item
  IFS=';' read -ra set_items <<<"$items"
  for item in "${set_items[@]}"; do
    [ -z "$item" ] || args+=(--set "$item")
  done
  local n=0 picture
  for picture in "$@"; do
    "$cli" render "$picture" "${prefix}_$(printf %02d $n).png" "${args[@]}"
    n=$((n + 1))
  done
}

# count_lines PATTERN FILE: how many lines of FILE hold PATTERN (fixed text).
count_lines() { grep -cF -- "$1" "$2" || true; }

