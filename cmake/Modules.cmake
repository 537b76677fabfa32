# Helpers shared by every folder of the tree.
#
#   nc_library(NAME [SOURCES src...] [EXCLUDE src...] DEPS dep...)
#     A static library made of every *.cpp directly in the calling folder
#     (or of SOURCES; EXCLUDE leaves sources out), linking the libraries of
#     the folders below it that it uses (DEPS).  A folder without sources
#     yet gets an interface library that passes its DEPS on, so the chain of
#     layers holds while folders fill.  Which folder may include which is
#     stated in cmake/layers.txt and checked by a test.
#
#   nc_tests(NAME [DIR subdir] [SHARDS n] [EXCLUDE src...] DEPS dep...)
#     A GoogleTest program made of every *.cpp in the folder's tests/
#     subfolder (or DIR) but those EXCLUDE names (the sources of a test
#     library kept there), linked with the shared test support.  Nothing in
#     a tree without tests (NC_TESTS off), or when there are no sources.

function(nc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(src IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# In the sanitizer tree, the sources given that are no *_test.cpp (the
# helpers of a test program) compile at -O1 (see nc_tests).
function(nc_test_helpers_optimised)
  if(NC_SANITIZE)
    foreach(src IN LISTS ARGN)
      if(NOT src MATCHES "_test\\.cpp$")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -O1)
      endif()
    endforeach()
  endif()
endfunction()

function(nc_tests name)
  if(NOT NC_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;SHARDS" "EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  foreach(src IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/${src})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PRIVATE ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE nc_testsupport GTest::gtest_main GTest::gmock)
  if(NC_SANITIZE)
    # The test programs' own code takes little of the tests' time: their
    # long test functions compile unoptimised (-O0, with -g1, the tree's
    # level) in about 60% of the time of -O1 and a third of -O2 -g; the
    # compiler's libraries keep -O2.  The helpers beside the tests (an
    # interpreter, program generators) do the tests' own computing: -O1.
    target_compile_options(${name} PRIVATE -O0)
    nc_test_helpers_optimised(${srcs})
  endif()
  target_compile_definitions(${name} PRIVATE
    NC_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    NC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One CTest entry per program (or per shard of a long one): start-up and
  # fixtures cached per program are paid once, and GoogleTest's report of
  # a failure names its case.  Every test runs with the triad verifier at
  # each dump point of the pass list (natc and the library read
  # NATCOMP_VERIFY_IR once at start).
  set(test_env "NATCOMP_VERIFY_IR=1")
  # The leak check at the exit of a sanitized natc run from a test can read
  # a dynamic TLS range of libnatcomp.so that the sanitizer recorded wrongly
  # (a range from 0x21fd, under some layouts of the library) and crash
  # itself: the sanitizer does not follow the C library's dynamic TLS.
  if(NC_SANITIZE)
    list(APPEND test_env "ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${test_env}")
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}.${shard} PROPERTIES
        ENVIRONMENT "${test_env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()
