# mrvt_sources(VAR DIR...): the C++ sources of the given folders (not recursive).
# Folders are globbed so that adding a file needs no change to the build.
function(mrvt_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# mrvt_test(NAME DIR LIBS...): one GoogleTest executable from every source in
# DIR, registered with CTest under NAME.
function(mrvt_test name dir)
  mrvt_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MRVT_FALLBACK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MRVT_FALLBACK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "MRVT_SOURCE_DIR=${CMAKE_SOURCE_DIR};MRVT_BINARY_DIR=${CMAKE_BINARY_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config/${name}")
endfunction()
