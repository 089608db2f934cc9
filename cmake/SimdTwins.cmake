# The instruction sets the twins are built for, with each set's flags: the only place that
# gives the flags (simd/Twins.h lists the same sets for the choosers). On aarch64 (and any other processor) the baseline alone, with the compiler's
# default target (NEON on aarch64).
if(RGBCURVES_X86_64)
  set(RGBCURVES_SIMD_SETS baseline avx2 avx512)
  set(RGBCURVES_SIMD_FLAGS_avx2 -mavx2)
  set(RGBCURVES_SIMD_FLAGS_avx512 -mavx512f -mavx512bw -mavx512dq -mavx512vl)
else()
  set(RGBCURVES_SIMD_SETS baseline)
endif()

# rgbcurves_add_simd_twins(TARGET SOURCES src... [OPTIONS opt...])
# Builds the sources into TARGET once per instruction set, each copy with that set's flags
# alone and RGBCURVES_SIMD_NS naming the set (simd/Twins.h): no fused multiply-add, as
# contraction stays off everywhere.
function(rgbcurves_add_simd_twins target)
  cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
  list(GET ARG_SOURCES 0 first)
  get_filename_component(stem ${first} NAME_WE)
  foreach(set IN LISTS RGBCURVES_SIMD_SETS)
    set(copy ${target}_${stem}_${set})
    add_library(${copy} OBJECT ${ARG_SOURCES})
    target_include_directories(${copy} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${copy} PRIVATE RGBCURVES_SIMD_NS=${set})
    target_compile_options(${copy} PRIVATE ${RGBCURVES_SIMD_FLAGS_${set}} ${ARG_OPTIONS})
    set_target_properties(${copy} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${copy}>)
  endforeach()
endfunction()
