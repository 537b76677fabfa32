# Checks that the clang build of the fuzz targets (fuzz/clang) compiles on
# Linux: it is configured into WORK_DIR with the compiler COMPILER, and no
# source file it compiles may read <windows.h>, which only a Windows build
# has.  Run by the test fuzz_build_sources:
#   cmake -DREPO_DIR=... -DWORK_DIR=... -DCOMPILER=... -P check-sources.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${REPO_DIR}/fuzz/clang -B ${WORK_DIR} -G Ninja -DCMAKE_CXX_COMPILER=${COMPILER}
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNC_REPO_DIR=${REPO_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring fuzz/clang failed:\n${output}")
endif()
file(READ ${WORK_DIR}/compile_commands.json commands)
string(REGEX MATCHALL "\"file\": \"[^\"]*\"" files "${commands}")
list(LENGTH files count)
if(count LESS 10)
  message(FATAL_ERROR "fuzz/clang compiles only ${count} files")
endif()
set(bad)
foreach(entry IN LISTS files)
  string(REGEX REPLACE "^\"file\": \"(.*)\"$" "\\1" path "${entry}")
  # Sources generated at build time (the selector's matcher) come from
  # the grammar and read no system header of their own.
  if(NOT EXISTS ${path})
    continue()
  endif()
  file(STRINGS ${path} includes REGEX "^#include <windows\\.h>")
  if(includes)
    list(APPEND bad ${path})
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(bad)
  message(FATAL_ERROR "fuzz/clang compiles files that need <windows.h>: ${bad}")
endif()
message(STATUS "fuzz/clang compiles ${count} files, none of them needs <windows.h>")
