#!/usr/bin/env bash
# The README's install of the GStreamer element, as a user would do it: its user-install block,
# run in a scratch home with no GST_PLUGIN_PATH, adds rgbcurves to what GStreamer lists and
# keeps everything else; the element then grades with a shipped look by name (it found its
# effect and looks through the link). A system install under /usr, staged, puts the plug-in in
# GStreamer's own folder and grades the same from there.
# Environment (from CTest): RGBCURVES_BUILD_DIR, RGBCURVES_SOURCE_DIR, RGBCURVES_CLI,
# RGBCURVES_BUILD_SANITIZED.
set -euo pipefail

if [ "${RGBCURVES_BUILD_SANITIZED:-0}" = 1 ]; then
  echo "skipped: the plug-in is built with a sanitizer, which gst-launch-1.0 cannot load"
  exit 77
fi
build_dir=${RGBCURVES_BUILD_DIR:?RGBCURVES_BUILD_DIR must name the build tree}
readme=${RGBCURVES_SOURCE_DIR:?}/README.md
cli=${RGBCURVES_CLI:?RGBCURVES_CLI must name the rgbcurves command-line host}
work=$(mktemp -d "${TMPDIR:-/tmp}/gst-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"

passed=0 failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# in_home COMMAND...: as the user would run it, with the scratch home and nothing pointing
# GStreamer elsewhere (a registry of its own per call, so no stale scan counts).
registry=0
in_home() {
  registry=$((registry + 1))
  env -u GST_PLUGIN_PATH -u RGBCURVES_EFFECT -u XDG_CACHE_HOME -u XDG_DATA_HOME \
    -u XDG_CONFIG_HOME HOME="$home" GST_REGISTRY="$work/registry-$registry.bin" "$@"
}
# Every element GStreamer lists, one "plugin: element" line each.
elements() { in_home gst-inspect-1.0 2>/dev/null | grep -E '^[A-Za-z0-9_-]+: +[A-Za-z0-9_.-]+: ' | cut -d: -f1,2 | sort; }

before=$(elements)
in_home gst-inspect-1.0 rgbcurves >/dev/null 2>&1 && { echo "rgbcurves is listed before the install"; exit 1; }

# ---- The README's user install, line by line as written ----
steps=$(awk '/gstreamer_install_test.sh runs this block/ { marked = 1; next }
             marked && /^```sh/ { inside = 1; next }
             inside && /^```/ { exit }
             inside { print }' "$readme")
[ -n "$steps" ] || { echo "the README has no marked user-install block"; exit 1; }
mkdir -p "$work/tree"
ln -s "$build_dir" "$work/tree/build"
if (cd "$work/tree" && in_home bash -euo pipefail -c "$steps" >"$work/install.log" 2>&1); then
  pass "the README's user install ran"
else
  fail "the README's user install failed: $(cat "$work/install.log")"
fi

after=$(elements)
lost=$(comm -23 <(echo "$before") <(echo "$after") | paste -sd ' ' -)
added=$(comm -13 <(echo "$before") <(echo "$after") | sed 's/ //g' | paste -sd ' ' -)
if [ -z "$lost" ] && [ "$added" = rgbcurves:rgbcurves ]; then
  pass "GStreamer lists all $(echo "$before" | grep -c .) elements it had and rgbcurves"
else
  fail "GStreamer after the install: lost '${lost}', added '${added}'"
fi

# grades LABEL ENV...: the element with a shipped look by name equals the command-line host.
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=64x48" -frames:v 1 "$work/picture.png"
"$cli" render "$work/picture.png" "$work/ref.png" --format bgra --look s-curve
ffmpeg -v error -nostdin -i "$work/ref.png" -f rawvideo -pix_fmt rgba "$work/ref.rgba"
grades() {
  local label=$1; shift
  if in_home env "$@" gst-launch-1.0 -q filesrc location="$work/picture.png" ! pngdec \
    ! videoconvert ! rgbcurves look=s-curve ! videoconvert ! video/x-raw,format=RGBA \
    ! filesink location="$work/gst.rgba" >"$work/gst.log" 2>&1; then
    cmp -s "$work/ref.rgba" "$work/gst.rgba" &&
      pass "$label: the element grades with s-curve as the command-line host does" ||
      fail "$label: the element's frame differs from the command-line host's"
  else
    fail "$label: the element did not grade: $(cat "$work/gst.log")"
  fi
}
grades "user install"

# ---- A system install, staged ----
system_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0)
if DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >"$work/stage.log" 2>&1; then
  placed=$(cd "$work/stage" && find . -name libgstrgbcurves.so | sed 's|^\./|/|')
  [ "$placed" = "$system_dir/libgstrgbcurves.so" ] &&
    pass "a system install puts the plug-in in GStreamer's folder, $system_dir" ||
    fail "a system install puts the plug-in at '$placed', not in $system_dir"
  home="$work/home-of-another-user" # without the user install's link
  mkdir -p "$home"
  grades "system install" GST_PLUGIN_PATH="$work/stage$system_dir"
else
  fail "the staged install failed: $(cat "$work/stage.log")"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
