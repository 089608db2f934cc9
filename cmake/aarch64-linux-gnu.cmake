# Cross-compiles for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the tests run under
# qemu-aarch64. The C and C++ runtimes come from the cross toolchain's own folder; libelf and
# zlib for arm64 from the folder scripts/install-deps unpacks them into.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(RGBCURVES_CROSS_RUNTIME /usr/aarch64-linux-gnu)
set(RGBCURVES_CROSS_DEPS /opt/rgbcurves/aarch64)
set(CMAKE_FIND_ROOT_PATH ${RGBCURVES_CROSS_RUNTIME} ${RGBCURVES_CROSS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${RGBCURVES_CROSS_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} ${RGBCURVES_CROSS_DEPS}/usr/lib/aarch64-linux-gnu/pkgconfig)

# libelf's own dependency (zlib) is found at link time through -rpath-link, at run time through
# the emulator's library path. Without that variable, a qemu whose prefix folder holds a
# multiarch C library waits for ever at the first thread.
set(cross_library_path
    ${RGBCURVES_CROSS_RUNTIME}/lib:${RGBCURVES_CROSS_DEPS}/usr/lib/aarch64-linux-gnu:${RGBCURVES_CROSS_DEPS}/lib/aarch64-linux-gnu)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,-rpath-link,${cross_library_path}")
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64;-L;${RGBCURVES_CROSS_RUNTIME};-E;LD_LIBRARY_PATH=${cross_library_path})
