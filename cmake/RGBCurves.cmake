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
