#!/usr/bin/env bash
# The plug-in inside melt's frei0r module (the engine of Kdenlive and Shotcut): with a
# profile of the picture's own size, progressive with square pixels, and an RGB consumer,
# melt hands the picture over unchanged, so the filtered picture must equal the command-line
# host's "bgra" rendering bit for bit.
source "$(dirname "$0")/host_test_helpers.sh"

width=48 height=32
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=${width}x${height}" -frames:v 1 \
  -pix_fmt rgb24 "$work/picture.png"
cat >"$work/profile" <<PROFILE
description=${width}x${height} progressive, square pixels
frame_rate_num=25
frame_rate_den=1
width=$width
height=$height
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=$width
display_aspect_den=$height
colorspace=709
PROFILE
raw_pixels rgb24 "$work/picture.rgb" "$work/picture.png"

# melt_render OUT LOG [FILTER PROPERTIES...]: the picture through melt, as an RGB PNG. On a
# busy machine melt now and then ends with success before its consumer has written the one
# frame, with or without a filter; such a run is made again, up to three times in all.
melt_render() {
  local out=$1 log=$2; shift 2
  local filter=() attempt status
  [ $# -eq 0 ] || filter=(-filter frei0r.rgbcurves "$@")
  for attempt in 1 2 3; do
    rm -f "$out"
    # No display here: keep melt's Qt module from looking for one.
    QT_QPA_PLATFORM=offscreen timeout 120 melt -quiet "avformat:$work/picture.png" out=0 \
      -profile "$work/profile" "${filter[@]}" \
      -consumer "avformat:$out" vcodec=png pix_fmt=rgb24 update=1 </dev/null >"$log" 2>&1
    status=$?
    [ "$status" -ne 0 ] || [ -s "$out" ] && return "$status"
  done
  return "$status"
}

# Without the filter the route must give the picture back exactly, or nothing below means much.
if melt_render "$work/plain.png" "$work/plain.log" && [ -s "$work/plain.png" ]; then
  raw_pixels rgb24 "$work/plain.rgb" "$work/plain.png"
  cmp -s "$work/picture.rgb" "$work/plain.rgb" && pass "without the filter melt returns the picture" ||
    fail "without the filter melt changes the picture: the comparison route is not exact"
else
  fail "melt failed without the filter: $(cat "$work/plain.log")"
fi

# ---- Renderings equal the command-line host's ----
# With threads=N melt makes one instance of a band's height and updates it from N threads
# at once, each on its own band: a look that works pixel by pixel must not notice.
#        label            preset            set items (NAME:VALUE, as melt needs)   more
looks=("preset|$work/warm.json||"
       "preset and set|$work/cool.json|MASTER_POINT2_Y:100;RED_POINT1_Y:30|"
       "set only||MASTER_POINT2_X:96;MASTER_POINT2_Y:140|"
       "preset in 4 bands at once|$work/warm.json|RED_POINT2_Y:90|threads=4")
for look in "${looks[@]}"; do
  IFS='|' read -r label preset items more <<<"$look"
  tag=${label// /_}
  properties=()
  [ -z "$preset" ] || properties+=("preset=$preset")
  [ -z "$items" ] || properties+=("set=$items")
  [ -z "$more" ] || properties+=("$more")
  if ! melt_render "$work/$tag.png" "$work/$tag.log" "${properties[@]}" || [ ! -s "$work/$tag.png" ]; then
    fail "$label: melt failed: $(cat "$work/$tag.log")"
    continue
  fi
  reference_render "$work/ref_$tag" "$preset" "$items" "$work/picture.png"
  raw_pixels rgb24 "$work/ref_$tag.rgb" "$work/ref_${tag}_00.png"
  raw_pixels rgb24 "$work/$tag.rgb" "$work/$tag.png"
  if cmp -s "$work/picture.rgb" "$work/$tag.rgb"; then
    fail "$label: the picture came out unchanged"
  elif cmp -s "$work/ref_$tag.rgb" "$work/$tag.rgb"; then
    pass "$label: melt's picture equals the command-line host's bit for bit"
  else
    fail "$label: melt's picture differs from the command-line host's"
  fi
done

# ---- Bad input: the picture passes through, one message naming the problem ----
bad=("unreadable preset|preset=$work/no/such/preset.json|no/such/preset.json"
     "out-of-range set value|set=MASTER_POINT2_Y:300|300")
for case in "${bad[@]}"; do
  IFS='|' read -r label property named <<<"$case"
  tag=${label// /_}
  if ! melt_render "$work/$tag.png" "$work/$tag.log" "$property" || [ ! -s "$work/$tag.png" ]; then
    fail "$label: melt's run did not complete: $(cat "$work/$tag.log")"
    continue
  fi
  raw_pixels rgb24 "$work/$tag.rgb" "$work/$tag.png"
  cmp -s "$work/picture.rgb" "$work/$tag.rgb" && pass "$label: the picture passes through unchanged" ||
    fail "$label: the picture changed"
  messages=$(count_lines "rgbcurves (frei0r)" "$work/$tag.log")
  named_count=$(count_lines "$named" "$work/$tag.log")
  if [ "$messages" -eq 1 ] && [ "$named_count" -eq 1 ]; then
    pass "$label: one message: $(grep -F "rgbcurves (frei0r)" "$work/$tag.log")"
  else
    fail "$label: expected one message naming '$named', got: $(cat "$work/$tag.log")"
  fi
done

finish
