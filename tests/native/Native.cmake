# Building the pieces that compiled programs run on (test infrastructure,
# nothing of it ships): the stand-in run time, built with `gcc -m32`, and
# the library of the tests, compiled by `ecj -1.4`.  Used by the tests'
# tree (tests/native) and by `make bench` (bench/).
#
#   nc_native_check(RESULT)
#     RESULT := TRUE when gcc links a static 32-bit program here; under CI
#     a failure stops the configuration, naming what is missing.
#   nc_native_runtime(OUTDIR [EXCLUDE_FROM_ALL])
#     target nc_native_runtime: OUTDIR/libnatrt.a
#   nc_native_library(OUTDIR [EXCLUDE_FROM_ALL])
#     target nc_native_lib: the library's classes in OUTDIR (and
#     OUTDIR.stamp)
# The targets are part of the default build unless EXCLUDE_FROM_ALL is
# given (the benchmarks' tree builds them only for `make bench`).

set(NC_NATIVE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
# Generated code keeps the stack 4-byte aligned only: every function of the
# run time realigns it.
set(NC_NATRT_CFLAGS -m32 -O2 -g -Wall -Wextra -fno-pie -fno-strict-aliasing -mstackrealign -I${PROJECT_SOURCE_DIR})

function(nc_native_check result)
  find_program(NC_NATIVE_GCC gcc)
  set(ok FALSE)
  if(NC_NATIVE_GCC)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/m32check)
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/check.c "int main(void) { return 0; }\n")
    execute_process(COMMAND ${NC_NATIVE_GCC} -m32 -static -o ${dir}/check ${dir}/check.c
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      set(ok TRUE)
    endif()
  endif()
  if(NOT ok AND "$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "missing oracle under CI: gcc -m32 cannot link a static 32-bit program "
                        "(tools/install-deps.sh installs gcc-multilib)")
  endif()
  set(${result} ${ok} PARENT_SCOPE)
endfunction()

function(nc_native_runtime outdir)
  set(all ALL)
  if("EXCLUDE_FROM_ALL" IN_LIST ARGN)
    set(all)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${NC_NATIVE_SOURCE_DIR}/runtime/*.c ${NC_NATIVE_SOURCE_DIR}/runtime/*.S)
  set(header ${NC_NATIVE_SOURCE_DIR}/runtime/natrt.h)
  set(objects)
  foreach(src IN LISTS sources)
    get_filename_component(base ${src} NAME_WE)
    set(obj ${outdir}/${base}.o)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${NC_NATIVE_GCC} ${NC_NATRT_CFLAGS} -c ${src} -o ${obj}
      DEPENDS ${src} ${header}
      COMMENT "Compiling the stand-in run time: ${base} (gcc -m32)"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  add_custom_command(
    OUTPUT ${outdir}/libnatrt.a
    COMMAND ${CMAKE_COMMAND} -E rm -f ${outdir}/libnatrt.a
    COMMAND ar rcs ${outdir}/libnatrt.a ${objects}
    DEPENDS ${objects}
    COMMENT "Archiving the stand-in run time"
    VERBATIM)
  add_custom_target(nc_native_runtime ${all} DEPENDS ${outdir}/libnatrt.a)
endfunction()

function(nc_native_library outdir)
  set(all ALL)
  if("EXCLUDE_FROM_ALL" IN_LIST ARGN)
    set(all)
  endif()
  find_program(NC_NATIVE_ECJ ecj)
  if(NOT NC_NATIVE_ECJ)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${NC_NATIVE_SOURCE_DIR}/lib/*.java)
  list(SORT sources)
  add_custom_command(
    OUTPUT ${outdir}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${outdir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    # The library's own classes alone describe java.lang.
    COMMAND ${NC_NATIVE_ECJ} -1.4 -nowarn -bootclasspath ${outdir} -d ${outdir} ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${outdir}.stamp
    DEPENDS ${sources}
    COMMENT "Compiling the library of compiled programs with ecj -1.4"
    VERBATIM)
  add_custom_target(nc_native_lib ${all} DEPENDS ${outdir}.stamp)
endfunction()
