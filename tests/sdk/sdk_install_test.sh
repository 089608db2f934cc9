#!/usr/bin/env bash
# The installed kit as an embedding program meets it: the build tree installed into a scratch
# prefix (its documents and licence checked on the way), the example program built against it
# with pkg-config and with CMake's find_package, each run on a shipped look; both print the
# pixels the installed Python module grades from the same frame, and link the libraries by
# their sonames.
set -euo pipefail

build_dir=${RGBCURVES_BUILD_DIR:?RGBCURVES_BUILD_DIR must name the build tree}
example=${RGBCURVES_SOURCE_DIR:?}/examples/embed
flags=${RGBCURVES_TEST_FLAGS:-} # the tree's sanitizer flags, where it has them
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
[ -f "$prefix/include/rgbcurves/hostkit/Host.h" ] || { echo "no installed Host.h"; exit 1; }
# The documents and the licence; a prefix other than /usr has no Debian copyright file.
doc_dir="$prefix/share/doc/rgbcurves"
cmp -s "$RGBCURVES_SOURCE_DIR/LICENSE" "$doc_dir/LICENSE" || { echo "no installed LICENSE"; exit 1; }
[ ! -e "$doc_dir/copyright" ] || { echo "a copyright file outside /usr"; exit 1; }
for doc in "$RGBCURVES_SOURCE_DIR/README.md" "$RGBCURVES_SOURCE_DIR"/docs/*.md; do
  installed="$doc_dir/${doc#"$RGBCURVES_SOURCE_DIR"/}"
  cmp -s "$doc" "$installed" || { echo "no installed ${installed#"$prefix"/}"; exit 1; }
done
pc_dir=$(dirname "$(find "$prefix" -name rgbcurves.pc)")
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir rgbcurves)
effect=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=effect rgbcurves)
looks=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=looksdir rgbcurves)

# pkg-config, as a Makefile would use it.
# shellcheck disable=SC2046,SC2086
c++ $flags "$example/grade_frame.cpp" -o "$work/by-pkg-config" \
  $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs rgbcurves) -Wl,-rpath,"$libdir"
# CMake's package, from a project of its own.
cmake -S "$example" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake.log" ||
  { cat "$work/cmake.log"; exit 1; }
grep -q "RGB Curves effect: $prefix/.*/HXFilterRGBCurves.so, looks: $prefix/.*/rgbcurves/looks" \
  "$work/cmake.log" ||
  { echo "the CMake package names no effect and looks folder"; cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake-build" >/dev/null

for program in "$work/by-pkg-config" "$work/cmake-build/grade_frame"; do
  needed=$(readelf -d "$program" | sed -n 's/.*NEEDED.*\[\(librgbcurves-.*\)\]/\1/p' | sort | tr '\n' ' ')
  [ "$needed" = "librgbcurves-hostkit.so.8 librgbcurves-looks.so.8 " ] ||
    { echo "$program links '$needed', expected the two libraries by soname"; exit 1; }
  ldd "$program" | grep "librgbcurves-hostkit.so.8 => $prefix" >/dev/null ||
    { echo "$program does not find the installed kit:"; ldd "$program"; exit 1; }
done

pkg_config_pixels=$("$work/by-pkg-config" "$effect" "$looks" warm-skin)
cmake_pixels=$("$work/cmake-build/grade_frame" "$effect" "$looks" warm-skin)
site=$(dirname "$(find "$prefix" -name 'rgbcurves.cpython-*.so')")
# shellcheck disable=SC2086
python_pixels=$(env -u RGBCURVES_EFFECT -u RGBCURVES_LOOKS ${RGBCURVES_PYTHON_ENV:-} PYTHONPATH="$site" "${RGBCURVES_PYTHON:-/usr/bin/python3}" -c '
import numpy as np, rgbcurves
bgra = np.array([[[0, 0, 0, 255], [40, 90, 200, 255], [128, 128, 128, 255], [250, 20, 60, 128]]], np.uint8)
print(*rgbcurves.grade(bgra, look="warm-skin", order="bgr").ravel())')
source_pixels="0 0 0 255 40 90 200 255 128 128 128 255 250 20 60 128"
echo "pkg-config: $pkg_config_pixels"
echo "CMake:      $cmake_pixels"
echo "Python:     $python_pixels"
[ "$pkg_config_pixels" = "$python_pixels" ] && [ "$cmake_pixels" = "$python_pixels" ] ||
  { echo "the programs and the module grade the frame differently"; exit 1; }
[ "$pkg_config_pixels" != "$source_pixels" ] || { echo "the look changed nothing"; exit 1; }
echo "1 passed, 0 failed"
