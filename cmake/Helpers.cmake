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
# DIR (and the shared support in tests/support). Each test case is registered
# with CTest on its own, as NAME.Suite.Case, with a timeout, so that a hang
# fails one case instead of stopping the run.
set(MRVT_TEST_TIMEOUT 300 CACHE STRING "Seconds one test case may run")
function(mrvt_test name dir)
  mrvt_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  mrvt_sources(support ${CMAKE_SOURCE_DIR}/tests/support)
  add_executable(${name} ${srcs} ${support})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MRVT_FALLBACK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MRVT_FALLBACK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${MRVT_TEST_TIMEOUT}
      ENVIRONMENT "MRVT_SOURCE_DIR=${CMAKE_SOURCE_DIR};MRVT_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# mrvt_layer_includes(TARGET FOLDER...): the target includes the headers of
# the given folders of the tree, by their folder ("engine/NodeGraph.h"), and
# no others. Each target gets an include root of its own in the build tree
# that holds a link to each folder it may use, so an include of a folder
# above it fails to compile.
function(mrvt_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
