# The translator's fixtures, built in ${CMAKE_BINARY_DIR}/translate by
# build-fixtures.sh (see there): class files of the flow, handler and
# assignability sources compiled by ecj -1.4 and javac --release 8 with and
# without -g, subroutine shapes written with ASM, their `javap -c -v -p`
# listings, and the JVM's answers to the assignability probe.
#
# The tests also read the class-file corpora (javacorpus/) and the JDK's
# java.base classes (jdk-classes/) that other folders build.  A test whose
# fixtures are missing fails: tools/install-deps.sh installs every tool.
set(nc_translate_fixture_dir ${CMAKE_BINARY_DIR}/translate)

find_program(NC_TR_ECJ ecj)
find_program(NC_TR_JAVAC javac)
find_program(NC_TR_JAVA java)
find_program(NC_TR_JAVAP javap)

if(NC_TR_ECJ AND NC_TR_JAVAC AND NC_TR_JAVA AND NC_TR_JAVAP AND EXISTS /usr/share/java/asm.jar)
  file(GLOB_RECURSE nc_translate_fixture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.java)
  file(GLOB nc_translate_era14_sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/natcomp/frontend/tests/java/era14/*.java)
  add_custom_command(
    OUTPUT ${nc_translate_fixture_dir}/assign.txt
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-fixtures.sh ${CMAKE_CURRENT_LIST_DIR}
            ${PROJECT_SOURCE_DIR}/natcomp/frontend/tests/java/era14 ${nc_translate_fixture_dir}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/build-fixtures.sh ${nc_translate_fixture_sources}
            ${nc_translate_era14_sources}
    COMMENT "Building the translator's class-file fixtures"
    VERBATIM)
  # Built with the tests; a tree without tests builds them for the fuzzers'
  # seeds only when asked (make fuzz).
  if(NC_TESTS)
    set(fixtures_all ALL)
  endif()
  add_custom_target(nc_translate_fixtures ${fixtures_all} DEPENDS ${nc_translate_fixture_dir}/assign.txt)
  if(TARGET natcomp_translate_tests)
    add_dependencies(natcomp_translate_tests nc_translate_fixtures)
  endif()
endif()

# The corpora and the JDK classes are targets of folders added before and
# after this one; the dependencies are added once every folder is read.
function(nc_translate_fixture_dependencies)
  foreach(dep nc_java_corpus natc_jdk_classes)
    if(TARGET natcomp_translate_tests AND TARGET ${dep})
      add_dependencies(natcomp_translate_tests ${dep})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL nc_translate_fixture_dependencies)
