# The class-file corpora of the class-reader tests, built in the build tree:
#   ${NC_JAVA_CORPUS_DIR}/<name>/classes/...   the class files
#   ${NC_JAVA_CORPUS_DIR}/<name>/javap.txt     `javap -v -p` of every class
# Corpora: the 1.4-era sources compiled by ecj -1.4; every source compiled by
# javac --release 8 with and without -g; the classes of two Debian jars.
# Nothing is built when the Java tools are missing; the tests then skip.
set(NC_JAVA_CORPUS_DIR ${CMAKE_BINARY_DIR}/javacorpus)
set(corpus_src ${CMAKE_CURRENT_LIST_DIR})

find_program(NC_ECJ ecj)
find_program(NC_JAVAC javac)
find_program(NC_JAVAP javap)
find_program(NC_UNZIP unzip)

file(GLOB era14_sources CONFIGURE_DEPENDS ${corpus_src}/era14/*.java)
file(GLOB modern_sources CONFIGURE_DEPENDS ${corpus_src}/modern/*.java)
set(corpus_script ${corpus_src}/build-corpus.sh)

set(corpus_outputs)
function(nc_java_corpus name kind)
  set(out ${NC_JAVA_CORPUS_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}/javap.txt
    COMMAND ${corpus_script} ${out} ${kind} ${ARGN}
    DEPENDS ${corpus_script} ${ARGN}
    COMMENT "Building class-file corpus ${name}"
    VERBATIM)
  set(corpus_outputs ${corpus_outputs} ${out}/javap.txt PARENT_SCOPE)
endfunction()

if(NC_JAVAP AND NC_UNZIP)
  if(NC_ECJ)
    nc_java_corpus(ecj14 ecj14 ${era14_sources})
  endif()
  if(NC_JAVAC)
    nc_java_corpus(javac8g javac8g ${era14_sources} ${modern_sources})
    nc_java_corpus(javac8 javac8 ${era14_sources} ${modern_sources})
  endif()
  foreach(jar commons-lang3 asm)
    if(EXISTS /usr/share/java/${jar}.jar)
      nc_java_corpus(${jar} jar /usr/share/java/${jar}.jar)
    endif()
  endforeach()
endif()

# Built with the tests; a tree without tests builds it for the fuzzers' seeds
# only when asked (make fuzz).
if(corpus_outputs)
  if(NC_TESTS)
    set(corpus_all ALL)
  endif()
  add_custom_target(nc_java_corpus ${corpus_all} DEPENDS ${corpus_outputs})
  if(TARGET natcomp_frontend_tests)
    add_dependencies(natcomp_frontend_tests nc_java_corpus)
  endif()
endif()
