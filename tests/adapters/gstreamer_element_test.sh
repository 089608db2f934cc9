#!/usr/bin/env bash
# The rgbcurves element inside real gst-launch-1.0 pipelines: 8-bit and 16-bit pictures come
# out as the command-line host renders them, byte for byte; a 10-bit ProRes grey ramp keeps
# its codes; a timeline follows the buffers' times as render --timeline follows the frames';
# a look that cannot be used stops the pipeline with an error that names it.
# Environment (from CTest): GST_ELEMENT_DIR, RGBCURVES_CLI, RGBCURVES_BUILD_SANITIZED.
set -euo pipefail

# The stock gst-launch-1.0 cannot load a sanitizer-built plug-in.
if [ "${RGBCURVES_BUILD_SANITIZED:-0}" = 1 ]; then
  echo "skipped: the plug-in is built with a sanitizer, which gst-launch-1.0 cannot load"
  exit 77
fi
element_dir=${GST_ELEMENT_DIR:?GST_ELEMENT_DIR must name the folder of libgstrgbcurves.so}
cli=${RGBCURVES_CLI:?RGBCURVES_CLI must name the rgbcurves command-line host}
work=$(mktemp -d "${TMPDIR:-/tmp}/gst-element-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A registry of its own, so that nothing cached elsewhere (or another run) decides what loads.
export GST_REGISTRY=$work/registry.bin GST_PLUGIN_PATH=$element_dir
unset RGBCURVES_EFFECT # the element must find the effect beside itself

passed=0 failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

source "$(dirname "$0")/sample_timeline.sh"

gst() { timeout 120 gst-launch-1.0 -q "$@" >"$work/gst.log" 2>&1; }
ffmpeg_quiet() { ffmpeg -v error -nostdin -y "$@"; }

gst-inspect-1.0 rgbcurves | grep -F "$element_dir/libgstrgbcurves.so" >/dev/null ||
  { echo "gst-inspect-1.0 does not find the built element in $element_dir" >&2; exit 1; }

cat >"$work/cool.json" <<'JSON'
{ "version": 1, "curves": { "master": [[0, 16], [255, 235]],
                            "blue": [[0, 0], [100, 140], [255, 255]] } }
JSON

# ---- The same bytes as render ----
# 8-bit through pngdec; 16-bit as raw RGBA64_LE, since pngdec of GStreamer 1.22 misplaces
# 16-bit channels (alpha of the first column, filler of RGB files).
ffmpeg_quiet -f lavfi -i "testsrc2=size=97x61" -frames:v 1 -pix_fmt rgb24 "$work/p8.png"
ffmpeg_quiet -f lavfi -i \
  "nullsrc=s=97x61,format=gbrap16le,geq=r='X*670+Y':g='65535-X*600':b='Y*1070':a='65535-X*Y'" \
  -frames:v 1 -pix_fmt rgba64be "$work/p16.png"
ffmpeg_quiet -i "$work/p16.png" -f rawvideo -pix_fmt rgba64le "$work/p16.raw"

#        label                        element properties                                  render options
cases=("shipped look|look=warm-skin|--look warm-skin"
       "look, preset and properties|look=s-curve preset=$work/cool.json red-point1-y=40 hue-offset=0.3|--look s-curve --preset $work/cool.json --set RED_POINT1_Y=40 --set HUE_OFFSET=0.3"
       "qualifier, soften, split view|saturation-start-threshold=20 saturation-start-softness=10 soften=3 show-split-view=true split-view-layout=vertical master-point2-y=120|--set SATURATION_START_THRESHOLD=20 --set SATURATION_START_SOFTNESS=10 --set SOFTEN=3 --set SHOW_SPLIT_VIEW=on --set SPLIT_VIEW_LAYOUT=Vertical --set MASTER_POINT2_Y=120")
for entry in "${cases[@]}"; do
  IFS='|' read -r label properties options <<<"$entry"
  read -ra props <<<"$properties"
  read -ra opts <<<"$options"
  "$cli" render "$work/p8.png" "$work/ref8.png" --format bgra "${opts[@]}"
  ffmpeg_quiet -i "$work/ref8.png" -f rawvideo -pix_fmt rgba "$work/ref8.rgba"
  if gst filesrc location="$work/p8.png" ! pngdec ! videoconvert ! rgbcurves "${props[@]}" \
    ! videoconvert ! video/x-raw,format=RGBA ! filesink location="$work/gst8.rgba" &&
    cmp -s "$work/ref8.rgba" "$work/gst8.rgba"; then
    pass "8-bit, $label: the bytes of render --format bgra"
  else
    fail "8-bit, $label: differs from render --format bgra ($(cat "$work/gst.log"))"
  fi
  "$cli" render "$work/p16.png" "$work/ref16.png" --format Bgra "${opts[@]}"
  ffmpeg_quiet -i "$work/ref16.png" -f rawvideo -pix_fmt rgba64le "$work/ref16.raw"
  if gst filesrc location="$work/p16.raw" \
    ! rawvideoparse format=rgba64-le width=97 height=61 framerate=0/1 ! videoconvert \
    ! rgbcurves "${props[@]}" ! videoconvert ! video/x-raw,format=RGBA64_LE \
    ! filesink location="$work/gst16.raw" && cmp -s "$work/ref16.raw" "$work/gst16.raw"; then
    pass "16-bit, $label: the bytes of render --format Bgra"
  else
    fail "16-bit, $label: differs from render --format Bgra ($(cat "$work/gst.log"))"
  fi
done
cmp -s "$work/p16.raw" "$work/ref16.raw" && fail "the last 16-bit case left the picture as it was"

# ---- 10-bit video keeps its depth ----
# A grey ramp over every video-range code (64..940: 877 of them) in ProRes 422 HQ; the
# converters dither nothing, so every code that comes out is one the path kept.
ffmpeg_quiet -f lavfi -i "nullsrc=s=1024x32:r=25,format=yuv422p10le,geq=lum='64+floor(X*876/1023)':cb=512:cr=512" \
  -frames:v 2 -c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le "$work/ramp.mov"
distinct_luma() { # FILE: distinct codes in the Y plane of the first 1024x32 I422_10LE frame
  python3 -c "import array,sys; a=array.array('H',open(sys.argv[1],'rb').read(1024*32*2)); print(len(set(a)))" "$1"
}
for route in "" "! video/x-raw,format=AYUV64" "! video/x-raw,format=BGRA64_LE"; do
  read -ra caps <<<"$route"
  name=${route#! video/x-raw,format=}
  name=${name:-as negotiated}
  if gst filesrc location="$work/ramp.mov" ! decodebin ! videoconvert dither=none "${caps[@]}" \
    ! rgbcurves ! videoconvert dither=none ! video/x-raw,format=I422_10LE \
    ! filesink location="$work/ramp.yuv"; then
    codes=$(distinct_luma "$work/ramp.yuv")
    [ "$codes" -ge 860 ] && pass "10-bit ProRes ramp, $name: $codes of 877 codes" ||
      fail "10-bit ProRes ramp, $name: only $codes of 877 codes"
  else
    fail "10-bit ProRes ramp, $name: $(cat "$work/gst.log")"
  fi
done

# ---- A timeline follows the buffers' times ----
write_sample_timeline "$work/timeline.json"
ffmpeg_quiet -f lavfi -i "testsrc2=size=64x48:rate=10:duration=2" -pix_fmt rgb24 -c:v png \
  "$work/clip.avi"
frame_sums() { ffmpeg -v error -nostdin "$@" -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk '{print $NF}'; }
"$cli" render "$work/clip.avi" "$work/reference.avi" --timeline "$work/timeline.json" --encoder png
frame_sums -i "$work/reference.avi" >"$work/reference.sums"
mkdir -p "$work/in" "$work/out"
ffmpeg_quiet -i "$work/clip.avi" "$work/in/%02d.png"
if gst multifilesrc location="$work/in/%02d.png" index=1 caps="image/png,framerate=10/1" \
  ! pngdec ! videoconvert ! rgbcurves timeline="$work/timeline.json" ! videoconvert \
  ! video/x-raw,format=RGB ! pngenc ! multifilesink location="$work/out/%02d.png"; then
  frame_sums -framerate 10 -i "$work/out/%02d.png" >"$work/gst.sums"
  if [ "$(sort -u "$work/reference.sums" | wc -l)" -ge 15 ] &&
    cmp -s "$work/reference.sums" "$work/gst.sums"; then
    pass "timeline: every frame equals render --timeline's, the look changing over time"
  else
    fail "timeline: $(paste "$work/reference.sums" "$work/gst.sums" | awk '$1 != $2' | wc -l) of 20 frames differ"
  fi
else
  fail "timeline: $(cat "$work/gst.log")"
fi

# ---- What cannot be used stops the pipeline, named ----
echo '{ "version": 1, "curves": { "master": [[0, 0], [300, 255]] } }' >"$work/wrong.json"
#         properties                             expected in the message
refusals=("look=no-such-look|property 'look'"
          "preset=$work/missing.json|$work/missing.json"
          "preset=$work/wrong.json|300"
          "timeline=$work/cool.json|property 'timeline'")
for entry in "${refusals[@]}"; do
  IFS='|' read -r property expected <<<"$entry"
  if gst videotestsrc num-buffers=2 ! video/x-raw,format=BGRA,width=16,height=8 \
    ! rgbcurves "$property" ! fakesink; then
    fail "$property: the pipeline ran"
  elif grep -qF -- "$expected" "$work/gst.log"; then
    pass "$property: refused, naming $expected"
  else
    fail "$property: refused without naming $expected: $(cat "$work/gst.log")"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
