#!/usr/bin/env bash
# Whole-process comparison: the same 1080p frames through `ffmpeg -vf frei0r=rgbcurves` with a
# 4-curve preset and through `ffmpeg -vf curves` with the same points.
#
#   bench/adapters/frei0r_vs_curves.sh BUILD_DIR [FRAMES]
#
# One generated RGBA frame is looped inside the filter graph, so no decoder's time hides the
# filters'; a run that only copies each frame (the `copy` filter, a memcpy of the same bytes
# in the same binary) is the yardstick, and its time is taken off the others to give ns per
# pixel. Best of five runs each, with every processor (ffmpeg's default threads, the
# filter's default pool) and with one thread (RGBCURVES_THREADS=1 for the filter).
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [FRAMES]}" && pwd)
frames=${2:-240}
plugin_dir="$build/lib/frei0r-1"
[ -f "$plugin_dir/rgbcurves.so" ] || { echo "no $plugin_dir/rgbcurves.so: build the rgbcurves_frei0r target" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=1920 height=1080
# Points on the effect's 0..255 scale; ffmpeg's curves takes the same points as fractions.
master="0 0;64 76;192 204;255 255"
red="0 8;128 140;255 250"
green="0 0;96 90;160 170;255 255"
blue="0 12;128 118;255 240"

json_points() { # "x y;x y" -> [[x,y],[x,y]]
  echo "[$(echo "$1" | sed -E 's/([0-9.]+) ([0-9.]+)/[\1,\2]/g; s/;/,/g')]"
}
ffmpeg_points() { # "x y;x y" -> "x/y x/y" as fractions of 255
  echo "$1" | tr ';' '\n' | awk '{ printf "%s%.6f/%.6f", (NR > 1 ? " " : ""), $1 / 255, $2 / 255 }'
}

cat > "$work/preset.json" <<JSON
{ "version": 1,
  "curves": { "master": $(json_points "$master"), "red": $(json_points "$red"),
              "green": $(json_points "$green"), "blue": $(json_points "$blue") } }
JSON
curves="curves=master='$(ffmpeg_points "$master")':red='$(ffmpeg_points "$red")'"
curves+=":green='$(ffmpeg_points "$green")':blue='$(ffmpeg_points "$blue")'"

export FREI0R_PATH="$plugin_dir"
source="testsrc2=size=${width}x${height}:rate=30,format=rgba,loop=loop=$((frames - 1)):size=1:start=0"
best_time() { # best wall time in seconds of five runs of ffmpeg with the given filter chain
  local best="" filter=$1; shift
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    ffmpeg -v error -nostdin -f lavfi -i "$source" "$@" -vf "$filter" -frames:v "$frames" \
      -f null - 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
  done
  echo "$best"
}

pixels=$((width * height * frames))
report() { # label seconds yardstick [seconds of curves]
  awk -v label="$1" -v t="$2" -v base="$3" -v curves="${4:-}" -v px="$pixels" 'BEGIN {
    net = t - base; if (net < 0) net = 0
    ratio = ""
    if (curves != "" && curves - base > 0) ratio = sprintf("  %5.2fx curves", net / (curves - base))
    printf "%-34s %8.3f s wall  %7.2f ns/pixel over the copy%s\n", label, t, net * 1e9 / px, ratio }'
}

for threads in all 1; do
  args=()
  if [ "$threads" = all ]; then
    unset RGBCURVES_THREADS
  else
    args=(-filter_threads "$threads" -threads "$threads")
    export RGBCURVES_THREADS=$threads
  fi
  copy=$(best_time copy "${args[@]}")
  frei0r=$(best_time "frei0r=filter_name=rgbcurves:filter_params=$work/preset.json" "${args[@]}")
  native=$(best_time "$curves" "${args[@]}")
  echo "== $frames frames of ${width}x${height}, threads: $threads"
  report "copy (yardstick)" "$copy" "$copy"
  report "frei0r=rgbcurves, 4-curve preset" "$frei0r" "$copy" "$native"
  report "curves, same points" "$native" "$copy"
done
