# The fixtures of the class-model tests, built in the build tree:
#   ${CMAKE_BINARY_DIR}/classmodel/rt, fix, incompat   class files
#   ${CMAKE_BINARY_DIR}/classmodel/fix.javap           `javap -p -v` of fix
#   ${CMAKE_BINARY_DIR}/classmodel/probe.txt           the overriding probe
# Nothing is built when ecj, javac, javap or java is missing; the tests
# then skip.
set(classmodel_src ${CMAKE_CURRENT_LIST_DIR}/classmodel)
set(classmodel_out ${CMAKE_BINARY_DIR}/classmodel)

find_program(NC_CM_ECJ ecj)
find_program(NC_CM_JAVAC javac)
find_program(NC_CM_JAVAP javap)
find_program(NC_CM_JAVA java)

if(NC_CM_ECJ AND NC_CM_JAVAC AND NC_CM_JAVAP AND NC_CM_JAVA)
  file(GLOB_RECURSE classmodel_sources CONFIGURE_DEPENDS ${classmodel_src}/*.java)
  add_custom_command(
    OUTPUT ${classmodel_out}/probe.txt
    COMMAND ${classmodel_src}/build-classmodel.sh ${classmodel_src} ${classmodel_out}
    DEPENDS ${classmodel_src}/build-classmodel.sh ${classmodel_sources}
    COMMENT "Building the class-model fixtures"
    VERBATIM)
  add_custom_target(nc_classmodel_fixtures ALL DEPENDS ${classmodel_out}/probe.txt)
  if(TARGET natcomp_frontend_tests)
    add_dependencies(natcomp_frontend_tests nc_classmodel_fixtures)
  endif()
endif()
