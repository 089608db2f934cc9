# `cpack` in the build tree makes a Debian package of everything `cmake --install` installs,
# under /usr: the effect, the command line, the frei0r filter in /usr/lib/frei0r-1 (where
# FFmpeg, melt and GStreamer look), the GStreamer element in GStreamer's own plug-in folder,
# the looks, the Python module, the kit, the manual and the completions. The libraries it needs are declared by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rgbcurves)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RGB Curves developers <rgbcurves@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour correction with four tone curves and a secondary qualifier")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The RGB Curves effect: four tone curves, a secondary colour qualifier and a split view.\n\
The package holds the effect library, the rgbcurves command line (pictures, videos, batches,\n\
lookup tables, a browser editor), a frei0r filter for FFmpeg, melt (Kdenlive, Shotcut) and\n\
GStreamer, a Python module for numpy pictures, and the kit for programs that embed it.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install sees the prefix /usr (the zsh completion goes by it), under a staging DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= 3.11), python3 (<< 3.12), python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, melt, gstreamer1.0-plugins-bad")
include(CPack)
