# Small helpers shared by the folders' CMakeLists.

# rgbcurves_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# A GoogleTest executable whose cases are registered with CTest one by one. Tests that drive
# the effect get its path as RGBCURVES_EFFECT_PATH.
function(rgbcurves_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    RGBCURVES_EFFECT_PATH="$<TARGET_FILE:HXFilterRGBCurves>"
    RGBCURVES_BINARY_DIR="${CMAKE_BINARY_DIR}"
    RGBCURVES_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} HXFilterRGBCurves)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# rgbcurves_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(rgbcurves_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    RGBCURVES_EFFECT_PATH="$<TARGET_FILE:HXFilterRGBCurves>"
    RGBCURVES_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} HXFilterRGBCurves)
endfunction()

# rgbcurves_sdk_library(TARGET EXPORT_NAME)
# A shared library of the installed kit: librgbcurves-<name>.so.<major>, its symbols those of
# the kit's namespaces only, its headers found as <rgbcurves/hostkit/Host.h> (and as the
# tree's own "hostkit/Host.h", which the installed headers include) once installed.
function(rgbcurves_sdk_library target name)
  set(map ${PROJECT_SOURCE_DIR}/sdk/exports.map)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME rgbcurves-${name}
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/rgbcurves>)
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()
