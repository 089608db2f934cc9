#!/usr/bin/env bash
# The README's install, as a user would do it: its user-install block, run in a scratch home
# with FREI0R_PATH unset, keeps every frei0r effect the system has in melt and GStreamer and
# adds ours; FFmpeg, melt and GStreamer then grade with a shipped look by name (the filter
# found its effect and looks through the link). A system install under /usr, staged, puts
# the filter in /usr/lib/frei0r-1, where the hosts look, and grades the same from there.
source "$(dirname "$0")/host_test_helpers.sh"

build_dir=${RGBCURVES_BUILD_DIR:?RGBCURVES_BUILD_DIR must name the build tree}
readme=${RGBCURVES_SOURCE_DIR:?}/README.md
unset FREI0R_PATH # what the README asks of the user
home="$work/home"
mkdir -p "$home"

# in_home COMMAND...: as the user would run it, with the scratch home and no setting that
# would point a host elsewhere (GStreamer's registry kept per call, so no stale scan counts).
registry=0
in_home() {
  registry=$((registry + 1))
  env -u FREI0R_PATH -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
    HOME="$home" GST_REGISTRY="$work/registry-$registry.bin" "$@"
}
melt_filters() { in_home melt -query filters 2>/dev/null | sed -n 's/^  - frei0r\.//p' | sort; }
gst_filters() { in_home gst-inspect-1.0 frei0r 2>/dev/null | sed -n 's/^ *frei0r-filter-\([^:]*\):.*/\1/p' | sort; }

melt_before=$(melt_filters)
gst_before=$(gst_filters)
melt_count=$(echo "$melt_before" | grep -c . || true)
gst_count=$(echo "$gst_before" | grep -c . || true)
# Without the system's own frei0r effects this test would show nothing.
[ "$melt_count" -gt 0 ] && [ "$gst_count" -gt 0 ] ||
  { echo "no system frei0r effects (melt $melt_count, GStreamer $gst_count): run scripts/install-deps"; exit 1; }

# ---- The README's user install, line by line as written ----
steps=$(awk '/frei0r_install_test.sh runs this block/ { marked = 1; next }
             marked && /^```sh/ { inside = 1; next }
             inside && /^```/ { exit }
             inside { print }' "$readme")
[ -n "$steps" ] || { echo "the README has no marked user-install block"; exit 1; }
if grep -q FREI0R_PATH <<<"$steps"; then
  fail "the README's user install sets FREI0R_PATH, which hides the system's frei0r effects"
fi
mkdir -p "$work/tree"
ln -s "$build_dir" "$work/tree/build"
if (cd "$work/tree" && in_home bash -euo pipefail -c "$steps" >"$work/install.log" 2>&1); then
  pass "the README's user install ran: $(echo "$steps" | paste -sd ';' - | sed 's/;/; /g')"
else
  fail "the README's user install failed: $(cat "$work/install.log")"
fi
[ -f "$home/.local/share/kdenlive/effects/frei0r_rgbcurves.xml" ] &&
  pass "Kdenlive's effect file is where Kdenlive reads it" ||
  fail "no Kdenlive effect file in ~/.local/share/kdenlive/effects"

# ---- The hosts list the system's effects and ours ----
for host in melt gst; do
  before_var=${host}_before
  before=${!before_var}
  after=$(${host}_filters)
  lost=$(comm -23 <(echo "$before") <(echo "$after") | paste -sd ' ' -)
  added=$(comm -13 <(echo "$before") <(echo "$after") | paste -sd ' ' -)
  if [ -z "$lost" ] && [ "$added" = rgbcurves ]; then
    pass "$host lists all $(echo "$before" | grep -c .) system frei0r effects and rgbcurves"
  else
    fail "$host after the install: lost '${lost}', added '${added}'"
  fi
done

# ---- The hosts grade with a shipped look, found through the link ----
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=64x48" -frames:v 1 "$work/picture.png"
reference_render "$work/ref" "$RGBCURVES_SOURCE_DIR/looks/s-curve.json" "" "$work/picture.png"
raw_pixels rgba "$work/ref.rgba" "$work/ref_00.png"
raw_pixels rgba "$work/picture.rgba" "$work/picture.png"

# ffmpeg_grades LABEL ENV...: FFmpeg's frei0r filter with the look by name equals the
# command-line host's rendering.
ffmpeg_grades() {
  local label=$1; shift
  if ! in_home env "$@" ffmpeg -v warning -nostdin -y -i "$work/picture.png" \
    -vf frei0r=filter_name=rgbcurves:filter_params=s-curve -f rawvideo -pix_fmt rgba \
    "$work/ffmpeg.rgba" 2>"$work/ffmpeg.log"; then
    fail "$label: ffmpeg failed: $(cat "$work/ffmpeg.log")"
  elif cmp -s "$work/ref.rgba" "$work/ffmpeg.rgba" && [ ! -s "$work/ffmpeg.log" ]; then
    pass "$label: FFmpeg grades with s-curve as the command-line host does"
  else
    fail "$label: FFmpeg's frame differs from the command-line host's: $(cat "$work/ffmpeg.log")"
  fi
}
ffmpeg_grades "user install"
in_home ffmpeg -v error -nostdin -i "$work/picture.png" -vf frei0r=filter_name=invert0r \
  -f null - 2>"$work/invert.log" && pass "FFmpeg still loads the system's invert0r" ||
  fail "FFmpeg no longer loads the system's invert0r: $(cat "$work/invert.log")"

# On a busy machine melt now and then ends with success before its consumer has written the
# frame: such a run is made again, up to three times in all (as in melt_frei0r_test.sh).
for attempt in 1 2 3; do
  rm -f "$work/melt.png"
  QT_QPA_PLATFORM=offscreen in_home melt -silent "$work/picture.png" out=0 \
    -filter frei0r.rgbcurves preset=s-curve \
    -consumer avformat:"$work/melt.png" vcodec=png pix_fmt=rgba >"$work/melt.log" 2>&1 || true
  [ -s "$work/melt.png" ] && break
done
if grep -q 'rgbcurves (frei0r)' "$work/melt.log" || [ ! -s "$work/melt.png" ]; then
  fail "melt did not grade: $(cat "$work/melt.log")"
else
  raw_pixels rgba "$work/melt.rgba" "$work/melt.png"
  cmp -s "$work/picture.rgba" "$work/melt.rgba" && fail "melt left the picture as it was" ||
    pass "melt grades with s-curve"
fi

if in_home gst-launch-1.0 -q filesrc location="$work/picture.png" ! pngdec ! videoconvert \
  ! frei0r-filter-rgbcurves preset=s-curve ! videoconvert ! video/x-raw,format=RGBA \
  ! filesink location="$work/gst.rgba" >"$work/gst.log" 2>&1 &&
  ! grep -q 'rgbcurves (frei0r)' "$work/gst.log"; then
  cmp -s "$work/ref.rgba" "$work/gst.rgba" && pass "GStreamer grades with s-curve as the command-line host does" ||
    fail "GStreamer's frame differs from the command-line host's"
else
  fail "GStreamer did not grade: $(cat "$work/gst.log")"
fi

# ---- A system install, staged ----
if DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >"$work/stage.log" 2>&1; then
  placed=$(cd "$work/stage" && find . -name rgbcurves.so | sed 's|^\./|/|')
  [ "$placed" = /usr/lib/frei0r-1/rgbcurves.so ] &&
    pass "a system install puts the filter in /usr/lib/frei0r-1" ||
    fail "a system install puts the filter at '$placed'"
  ffmpeg_grades "system install" FREI0R_PATH="$work/stage/usr/lib/frei0r-1"
else
  fail "the staged install failed: $(cat "$work/stage.log")"
fi

finish
