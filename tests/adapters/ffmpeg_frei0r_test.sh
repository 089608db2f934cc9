#!/usr/bin/env bash
# The plug-in inside ffmpeg's frei0r filter, on a short generated clip: every frame equals,
# bit for bit, what the command-line host renders in "bgra" for the same frame and look;
# bad input leaves the frames as they were with one message; two instances in one graph
# keep their own looks; at a width FFmpeg pads, the README's pad-and-crop form gives the
# command-line host's frames, and without it the last rows are left as the README says.
source "$(dirname "$0")/host_test_helpers.sh"

width=48 height=32 frames=4
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=${width}x${height}:rate=10" \
  -frames:v "$frames" -pix_fmt rgba -c:v rawvideo "$work/clip.nut"
ffmpeg -v error -nostdin -i "$work/clip.nut" -start_number 0 "$work/frame_%02d.png"
frames_png=("$work"/frame_*.png)
[ ${#frames_png[@]} -eq "$frames" ] || { echo "expected $frames frames, got ${#frames_png[@]}"; exit 1; }
raw_pixels rgba "$work/input.rgba" "$work/clip.nut"

# ffmpeg_frei0r OUT STDERR PARAMS: the clip through one frei0r instance, as raw RGBA. PARAMS
# is preset|set; quoted for ffmpeg's graph syntax, with the ':' of NAME:VALUE items escaped
# from its option syntax (as the README shows).
ffmpeg_frei0r() {
  local out=$1 log=$2 params=${3//:/\\:}
  ffmpeg -v warning -nostdin -y -i "$work/clip.nut" \
    -vf "frei0r=filter_name=rgbcurves:filter_params='$params'" \
    -f rawvideo -pix_fmt rgba "$out" 2>"$log"
}

# ---- Renderings equal the command-line host's ----
#        label              preset            set items
looks=("preset only|$work/warm.json|"
       "set only||MASTER_POINT2_X=96;MASTER_POINT2_Y=140;RED_POINT1_Y:30"
       "preset and set|$work/cool.json|MASTER_POINT2_Y=100;SHOW_SPLIT_VIEW=on;SPLIT_VIEW_PERCENT=40")
for look in "${looks[@]}"; do
  IFS='|' read -r label preset items <<<"$look"
  tag=${label// /_}
  if ! ffmpeg_frei0r "$work/$tag.rgba" "$work/$tag.log" "$preset|$items"; then
    fail "$label: ffmpeg failed: $(cat "$work/$tag.log")"
    continue
  fi
  reference_render "$work/ref_$tag" "$preset" "$items" "${frames_png[@]}"
  raw_pixels rgba "$work/ref_$tag.rgba" "$work/ref_${tag}_%02d.png"
  if cmp -s "$work/input.rgba" "$work/$tag.rgba"; then
    fail "$label: the frames came out unchanged"
  elif cmp -s "$work/ref_$tag.rgba" "$work/$tag.rgba"; then
    pass "$label: $frames frames equal the command-line host's bit for bit"
  else
    fail "$label: frames differ from the command-line host's: $(cmp "$work/ref_$tag.rgba" "$work/$tag.rgba" || true)"
  fi
  [ ! -s "$work/$tag.log" ] || fail "$label: ffmpeg printed: $(cat "$work/$tag.log")"
done

# ---- Bad input: frames pass through, one message naming the problem ----
#      label                 params                             named in the message
bad=("unreadable preset|$work/no/such/preset.json|no/such/preset.json"
     "out-of-range set value||MASTER_POINT2_Y=300|300")
for case in "${bad[@]}"; do
  label=${case%%|*}
  rest=${case#*|}
  named=${rest##*|}
  params=${rest%|*}
  tag=${label// /_}
  if ! ffmpeg_frei0r "$work/$tag.rgba" "$work/$tag.log" "$params"; then
    fail "$label: ffmpeg's run did not complete: $(cat "$work/$tag.log")"
    continue
  fi
  cmp -s "$work/input.rgba" "$work/$tag.rgba" && pass "$label: frames pass through unchanged" ||
    fail "$label: frames changed"
  messages=$(count_lines "rgbcurves (frei0r)" "$work/$tag.log")
  named_count=$(count_lines "$named" "$work/$tag.log")
  if [ "$messages" -eq 1 ] && [ "$named_count" -eq 1 ]; then
    pass "$label: one message: $(grep -F "rgbcurves (frei0r)" "$work/$tag.log")"
  else
    fail "$label: expected one message naming '$named', got: $(cat "$work/$tag.log")"
  fi
done

# ---- Two instances with different presets in one graph ----
graph="[0:v]split[a][b];"
graph+="[a]frei0r=filter_name=rgbcurves:filter_params='$work/warm.json'[warm];"
graph+="[b]frei0r=filter_name=rgbcurves:filter_params='$work/cool.json'[cool]"
if ffmpeg -v warning -nostdin -y -i "$work/clip.nut" -filter_complex "$graph" \
     -map "[warm]" -f rawvideo -pix_fmt rgba "$work/two_warm.rgba" \
     -map "[cool]" -f rawvideo -pix_fmt rgba "$work/two_cool.rgba" 2>"$work/two.log"; then
  for name in warm cool; do
    reference_render "$work/ref_two_$name" "$work/$name.json" "" "${frames_png[@]}"
    raw_pixels rgba "$work/ref_two_$name.rgba" "$work/ref_two_${name}_%02d.png"
    cmp -s "$work/ref_two_$name.rgba" "$work/two_$name.rgba" &&
      pass "two instances: the $name one gives its own preset's frames" ||
      fail "two instances: the $name one differs from its preset's frames"
  done
  cmp -s "$work/two_warm.rgba" "$work/two_cool.rgba" && fail "two instances gave the same frames" || true
else
  fail "two instances: ffmpeg failed: $(cat "$work/two.log")"
fi

# ---- A width FFmpeg pads (not a multiple of 16): the README's limits and its remedy ----
odd_w=17 odd_h=5 odd_items="MASTER_POINT2_Y=90;RED_POINT1_Y=30"
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=64x16:rate=10" \
  -vf "format=rgba,crop=$odd_w:$odd_h:3:2" -frames:v 2 -c:v rawvideo -pix_fmt rgba "$work/odd.nut"
ffmpeg -v error -nostdin -i "$work/odd.nut" -start_number 0 "$work/odd_%02d.png"
reference_render "$work/ref_odd" "" "$odd_items" "$work"/odd_0?.png
raw_pixels rgba "$work/ref_odd.rgba" "$work/ref_odd_%02d.png"
odd_frei0r="frei0r=filter_name=rgbcurves:filter_params='|$odd_items'"
for form in plain padded; do
  chain=$odd_frei0r
  [ "$form" = plain ] || chain="pad=w=ceil(iw/16)*16,$odd_frei0r,crop=w=$odd_w:h=ih:x=0:y=0"
  ffmpeg -v warning -nostdin -y -i "$work/odd.nut" -vf "$chain" -f rawvideo -pix_fmt rgba \
    "$work/odd_$form.rgba" 2>"$work/odd_$form.log" ||
    fail "${odd_w}x$odd_h $form: ffmpeg failed: $(cat "$work/odd_$form.log")"
done
cmp -s "$work/ref_odd.rgba" "$work/odd_padded.rgba" &&
  pass "${odd_w}x$odd_h padded to a multiple of 16 and cropped: the command-line host's frames" ||
  fail "${odd_w}x$odd_h padded and cropped: frames differ from the command-line host's"
# FFmpeg 5.1 leaves the last rows of each frame unwritten: zero in the first frame, whose
# buffer is fresh. A release that hands packed rows gives the right frames, and then the
# README's note no longer applies.
last_row=$(head -c $((odd_w * odd_h * 4)) "$work/odd_plain.rgba" | tail -c $((odd_w * 4)) |
  od -An -v -tu1 | tr -s ' \n' '\n' | sed '/^$/d' | sort -u | xargs)
if cmp -s "$work/ref_odd.rgba" "$work/odd_plain.rgba"; then
  echo "NOTE: this FFmpeg hands packed rows at width $odd_w; the README's FFmpeg 5.1 note does not apply to it"
elif [ "$last_row" = 0 ]; then
  pass "${odd_w}x$odd_h unpadded: the first frame's last row comes out all zero, as the README says"
else
  fail "${odd_w}x$odd_h unpadded: neither the right frames nor the zero rows the README describes"
fi

finish
