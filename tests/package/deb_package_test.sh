#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from the build tree, its dependencies
# declared, its files where Debian's hosts, man, bash and zsh look (the licence as the
# package's copyright file, beside the documents); unpacked into a scratch root, its rgbcurves
# runs the demo, its frei0r filter grades in FFmpeg and its Python module grades an array,
# each finding the effect and the looks inside the root.
set -euo pipefail

build_dir=${RGBCURVES_BUILD_DIR:?RGBCURVES_BUILD_DIR must name the build tree}
source_dir=${RGBCURVES_SOURCE_DIR:?RGBCURVES_SOURCE_DIR must name the source tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  echo "0 passed, 1 failed"
  exit 1
}

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name 'rgbcurves_*.deb')
[ -f "$deb" ] || fail "cpack made no rgbcurves package"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libopenimageio libavformat libavcodec libswscale libelf1 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in usr/bin/rgbcurves usr/lib/HXFilterRGBCurves.so usr/lib/frei0r-1/rgbcurves.so \
  usr/share/rgbcurves/looks/warm-skin.json usr/share/man/man1/rgbcurves.1 \
  usr/share/bash-completion/completions/rgbcurves usr/share/zsh/vendor-completions/_rgbcurves \
  usr/include/rgbcurves/hostkit/Host.h usr/lib/pkgconfig/rgbcurves.pc \
  usr/lib/librgbcurves-hostkit.so.8 usr/share/doc/rgbcurves/README.md \
  usr/share/doc/rgbcurves/copyright; do
  grep -qx "./$file" <<<"$contents" || fail "the package has no /$file"
done
for doc in "$source_dir"/docs/*.md; do
  file=usr/share/doc/rgbcurves/docs/$(basename "$doc")
  grep -qx "./$file" <<<"$contents" || fail "the package has no /$file"
done
if grep -qx './usr/share/doc/rgbcurves/LICENSE' <<<"$contents"; then
  fail "the package holds the licence twice: as copyright and as LICENSE"
fi
module=$(grep -E '^\./usr/lib/python3[^/]*/dist-packages/rgbcurves\..*\.so$' <<<"$contents") ||
  fail "the package has no Python module in a dist-packages folder"

root="$work/root"
dpkg -x "$deb" "$root"
cmp -s "$source_dir/LICENSE" "$root/usr/share/doc/rgbcurves/copyright" ||
  fail "the package's copyright file is not the licence"
unset RGBCURVES_EFFECT RGBCURVES_LOOKS FREI0R_PATH
ldd "$root/usr/bin/rgbcurves" | grep "libhximaging.so => $root/usr/" >/dev/null ||
  fail "the packaged rgbcurves does not find its libraries in the package"

# The demo, from the unpacked root alone.
"$root/usr/bin/rgbcurves" demo "$work/demo" >"$work/demo.txt"
count=0
while read -r path; do
  [ -s "$path" ] || fail "the demo printed $path, which is not there"
  count=$((count + 1))
done <"$work/demo.txt"
[ "$count" -gt 0 ] || fail "the demo wrote nothing"

# The frei0r filter with a shipped look by name; FFmpeg finds it through FREI0R_PATH, here
# the package's folder. (A sanitized build's plug-in needs the sanitizer runtimes preloaded,
# as the Python module does.)
# shellcheck disable=SC2086
env ${RGBCURVES_PYTHON_ENV:-} FREI0R_PATH="$root/usr/lib/frei0r-1" ffmpeg -v error -f lavfi -i color=c=gray:s=32x16 \
  -frames:v 1 -vf "frei0r=filter_name=rgbcurves:filter_params=warm-skin" -y "$work/frei0r.png" \
  </dev/null 2>"$work/ffmpeg.log" || { cat "$work/ffmpeg.log"; fail "FFmpeg cannot use the packaged filter"; }
[ -s "$work/frei0r.png" ] || fail "FFmpeg wrote no frame through the packaged filter"

# The Python module.
# shellcheck disable=SC2086
env ${RGBCURVES_PYTHON_ENV:-} PYTHONPATH="$root/$(dirname "$module")" \
  "${RGBCURVES_PYTHON:-/usr/bin/python3}" -c '
import sys, numpy as np, rgbcurves
effect = rgbcurves.Effect(look="warm-skin")
assert effect.library.startswith(sys.argv[1]), effect.library
assert (effect.grade(np.full((4, 4, 3), 128, np.uint8)) != 128).any()' "$root" ||
  fail "the packaged Python module does not grade from the package"

echo "1 passed, 0 failed"
