#!/usr/bin/env bash
# A look over time in the real hosts: a 2-second clip graded through rgbcurves render
# --timeline and through the frei0r plug-in with the same timeline as its preset, in FFmpeg
# (which hands the plug-in milliseconds), melt and GStreamer (seconds), gives the same frames;
# melt keyframes a numeric parameter itself; the strength blends over the original.
source "$(dirname "$0")/../adapters/host_test_helpers.sh"
source "$(dirname "$0")/../adapters/sample_timeline.sh"

# Frames as PNG in an AVI: lossless RGB, which every host here reads and melt counts right.
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=64x48:rate=10:duration=2" -pix_fmt rgb24 \
  -c:v png "$work/clip.avi"
cat >"$work/profile" <<'PROFILE'
description=64x48 progressive, 10 fps, square pixels
frame_rate_num=10
frame_rate_den=1
width=64
height=48
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=64
display_aspect_den=48
colorspace=709
PROFILE
write_sample_timeline "$work/timeline.json"

# One MD5 per video frame, as RGB.
frame_sums() { ffmpeg -v error -nostdin -i "$1" -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk '{print $NF}'; }
# real_time=-1: melt renders ahead without dropping frames, which by default it may do on a
# busy machine.
# On a busy machine melt now and then ends with success before its consumer has written a
# file; such a run is made again, up to three times in all (as in melt_frei0r_test.sh).
melt_run() {
  local out=$1 attempt status
  shift
  for attempt in 1 2 3; do
    rm -f "$out"
    QT_QPA_PLATFORM=offscreen timeout 120 melt -quiet "$work/clip.avi" -profile "$work/profile" \
      "$@" -consumer "avformat:$out" vcodec=png pix_fmt=rgb24 an=1 real_time=-1 </dev/null \
      >"$out.log" 2>&1
    status=$?
    [ "$status" -ne 0 ] || [ -s "$out" ] && return "$status"
  done
  return "$status"
}

"$cli" render "$work/clip.avi" "$work/reference.avi" --timeline "$work/timeline.json" --encoder png
frame_sums "$work/reference.avi" >"$work/reference.sums"
frame_sums "$work/clip.avi" >"$work/clip.sums"
[ "$(wc -l <"$work/reference.sums")" = 20 ] && [ "$(sort -u "$work/reference.sums" | wc -l)" -ge 15 ] &&
  ! cmp -s "$work/reference.sums" "$work/clip.sums" &&
  pass "render --timeline grades 20 frames, the look changing from frame to frame" ||
  fail "render --timeline: expected 20 frames, most of them different"

# same_frames LABEL FILE: the host's frames against render --timeline's.
same_frames() {
  frame_sums "$2" >"$2.sums"
  if cmp -s "$work/reference.sums" "$2.sums"; then
    pass "$1: every frame equals render --timeline's"
  else
    fail "$1: $(paste "$work/reference.sums" "$2.sums" | awk '$1 != $2' | wc -l) of 20 frames differ from render --timeline's"
  fi
}

ffmpeg -v error -nostdin -y -i "$work/clip.avi" \
  -vf "frei0r=filter_name=rgbcurves:filter_params=$work/timeline.json" -pix_fmt rgb24 -c:v png \
  "$work/ffmpeg.avi"
same_frames "FFmpeg's frei0r filter (milliseconds)" "$work/ffmpeg.avi"

melt_run "$work/melt.avi" -filter frei0r.rgbcurves "preset=$work/timeline.json"
same_frames "melt (seconds)" "$work/melt.avi"

mkdir -p "$work/in" "$work/gst"
ffmpeg -v error -nostdin -i "$work/clip.avi" -pix_fmt rgb24 "$work/in/%02d.png"
timeout 120 gst-launch-1.0 -q multifilesrc location="$work/in/%02d.png" index=1 \
  caps="image/png,framerate=10/1" ! pngdec ! videoconvert ! \
  frei0r-filter-rgbcurves preset="$work/timeline.json" ! videoconvert ! video/x-raw,format=RGB ! \
  pngenc ! multifilesink location="$work/gst/%02d.png" >"$work/gst.log" 2>&1
ffmpeg -v error -nostdin -framerate 10 -i "$work/gst/%02d.png" -c:v png "$work/gst.avi"
same_frames "GStreamer (seconds)" "$work/gst.avi"

# ---- Numeric parameters, keyframed by melt itself ----
# split_position from 0.2 at frame 0 to 0.7 at frame 10: frames 0 and 10 are the still grade
# with the split at 20 % and 70 %.
melt_run "$work/split.avi" -filter frei0r.rgbcurves preset=warm-skin "set=SHOW_SPLIT_VIEW:on" \
  "split_position=0=0.2;10=0.7"
frame_sums "$work/split.avi" >"$work/split.sums"
for frame_percent in 0:20 10:70; do
  frame=${frame_percent%:*} percent=${frame_percent#*:}
  ffmpeg -v error -nostdin -y -i "$work/clip.avi" -vf "select=eq(n\,$frame)" -frames:v 1 \
    -pix_fmt rgb24 "$work/still_$frame.png"
  "$cli" render "$work/still_$frame.png" "$work/split_$frame.png" --format bgra --look warm-skin \
    --set SHOW_SPLIT_VIEW=on --set "SPLIT_VIEW_PERCENT=$percent"
  expected=$(ffmpeg -v error -nostdin -i "$work/split_$frame.png" -f rawvideo -pix_fmt rgb24 - | md5sum | cut -d' ' -f1)
  got=$(sed -n "$((frame + 1))p" "$work/split.sums")
  [ "$expected" = "$got" ] && pass "melt keyframes split_position: frame $frame split at $percent %" ||
    fail "melt keyframes split_position: frame $frame is not the grade split at $percent %"
done

# ---- Strength: 0 is the original, 1 the grade, between them neither ----
melt_run "$work/strength0.avi" -filter frei0r.rgbcurves preset=teal-orange strength=0
melt_run "$work/strength5.avi" -filter frei0r.rgbcurves preset=teal-orange strength=0.5
"$cli" render "$work/clip.avi" "$work/strength1.avi" --look teal-orange --encoder png
for n in 0 1 5; do frame_sums "$work/strength$n.avi" >"$work/strength$n.sums"; done
cmp -s "$work/strength0.sums" "$work/clip.sums" && pass "strength 0 gives the original frames" ||
  fail "strength 0 changes the frames"
! cmp -s "$work/strength1.sums" "$work/clip.sums" && ! cmp -s "$work/strength5.sums" "$work/clip.sums" &&
  ! cmp -s "$work/strength5.sums" "$work/strength1.sums" &&
  pass "strength 0.5 lies between the original and the grade" ||
  fail "strength 0.5 equals the original or the grade"

# ---- Frames without times ----
# FFmpeg's frei0r filter loses a frame's time when it copies the frame into rows of another
# distance: at a width of 4 mod 8 (164 here) on processors whose buffers align to 32 or 64
# bytes. With the timeline's frameRate the plug-in counts frames instead, and grades each as
# render --timeline grades the same RGBA frames; without one it says so once and passes the
# frames through, never freezing the look. FFmpeg's copy itself damages the last rows of such
# frames, and the split view's edge there (with the system's own plug-ins too), so the looks
# here are curves and qualifiers and the rows above the damage are compared.
top_sums() { ffmpeg -v error -nostdin -i "$1" -map 0:v -vf crop=iw:80:0:0 -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk '{print $NF}'; }
cat >"$work/counted.json" <<'JSON'
{ "version": 1, "frameRate": 10, "keyframes": [
  { "time": 0, "look": "warm-skin" },
  { "time": 0.5, "interpolation": "smooth",
    "look": { "curves": { "master": [[0, 0], [128, 90], [255, 255]] } } },
  { "time": 1.5, "look": { "curves": { "master": [[0, 0], [128, 190], [255, 255]] } } } ] }
JSON
for source in "h264.mp4:-c:v libx264 -pix_fmt yuv420p" "ffv1.mkv:-c:v ffv1 -pix_fmt yuv420p"; do
  name=${source%%:*} codec=${source#*:}
  # shellcheck disable=SC2086 # the codec's options are words
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=164x90:rate=10:duration=2" $codec \
    "$work/$name"
  ffmpeg -v error -nostdin -y -i "$work/$name" -pix_fmt rgba -c:v png "$work/$name.rgba.avi"
  "$cli" render "$work/$name.rgba.avi" "$work/$name.reference.avi" --timeline "$work/counted.json" \
    --encoder png
  top_sums "$work/$name.reference.avi" >"$work/$name.reference.sums"
  ffmpeg -v error -nostdin -y -i "$work/$name" \
    -vf "frei0r=filter_name=rgbcurves:filter_params=$work/counted.json" -pix_fmt rgba -c:v png \
    "$work/$name.counted.avi"
  top_sums "$work/$name.counted.avi" >"$work/$name.counted.sums"
  [ "$(sort -u "$work/$name.reference.sums" | wc -l)" -ge 15 ] &&
    cmp -s "$work/$name.reference.sums" "$work/$name.counted.sums" &&
    pass "FFmpeg, $name at 164x90: every frame is graded for its place on the timeline" ||
    fail "FFmpeg, $name at 164x90: $(paste "$work/$name.reference.sums" "$work/$name.counted.sums" | awk '$1 != $2' | wc -l) of 20 frames differ from render --timeline's"
done
ffmpeg -v error -nostdin -y -i "$work/h264.mp4" \
  -vf "frei0r=filter_name=rgbcurves:filter_params=$work/timeline.json" -pix_fmt rgba -c:v png \
  "$work/untimed.avi" 2>"$work/untimed.log"
top_sums "$work/untimed.avi" >"$work/untimed.sums"
top_sums "$work/h264.mp4.rgba.avi" >"$work/h264.sums"
[ "$(grep -c 'no time' "$work/untimed.log")" = 1 ] && cmp -s "$work/untimed.sums" "$work/h264.sums" &&
  pass "FFmpeg without frame times or a frameRate: said once, the frames passed through" ||
  fail "FFmpeg without frame times or a frameRate: $(head -c 300 "$work/untimed.log")"

finish
