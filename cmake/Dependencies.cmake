# The libraries the project builds on, all from Debian's packages (scripts/setup).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS
  thread serialization iostreams filesystem system timer chrono date_time locale random)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The GDI stand-in loads its fonts through a fontconfig set of its own.
pkg_check_modules(PANGOFT2 REQUIRED IMPORTED_TARGET pangoft2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The editor stand-in's heap: one for all threads with a cache on each
# (tcmalloc), except in the sanitizers' builds, which bring their own.
if(NOT MRVT_SANITIZE AND NOT MRVT_LIBFUZZER AND NOT MRVT_TSAN)
  pkg_check_modules(TCMALLOC REQUIRED IMPORTED_TARGET libtcmalloc_minimal)
endif()
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark REQUIRED)

# dxflib is a static library with a pkg-config file.
find_path(DXFLIB_INCLUDE_DIR dl_dxf.h PATH_SUFFIXES dxflib REQUIRED)
find_library(DXFLIB_LIBRARY NAMES dxflib libdxflib.a REQUIRED)
add_library(mrvt_dxflib INTERFACE)
target_include_directories(mrvt_dxflib SYSTEM INTERFACE ${DXFLIB_INCLUDE_DIR})
target_link_libraries(mrvt_dxflib INTERFACE ${DXFLIB_LIBRARY})

# OpenCASCADE is used only inside the geometry stand-in (and its benchmark);
# mrvt_use_occt(TARGET) finds it in the calling folder, where its compile
# definitions stay, and links it privately.
function(mrvt_use_occt target)
  find_package(OpenCASCADE REQUIRED)
  target_include_directories(${target} SYSTEM PRIVATE ${OpenCASCADE_INCLUDE_DIR})
  target_link_libraries(${target} PRIVATE TKernel TKMath TKG2d TKG3d TKGeomBase TKGeomAlgo)
endfunction()
