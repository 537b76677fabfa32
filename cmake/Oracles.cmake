# The programs the tests use as oracles or to build their fixtures and
# oracle outputs.  Where one is missing, the tests that need it skip; under
# continuous integration (CI=true) every one must be present, and
# configuration fails naming the missing program (tools/install-deps.sh
# installs them all).
set(NC_ORACLE_TOOLS
  javac java javap jar jimage ecj     # class files, their listings, the JVM's results
  as objdump nm ld nasm               # machine code and object files
  gcc qemu-i386                       # 32-bit programs run under emulation
  i686-w64-mingw32-gcc                # PE fixtures of the deployment tools
  x86_64-w64-mingw32-g++-posix        # the setups built for Windows
  i686-w64-mingw32-g++-posix
  x86_64-w64-mingw32-objdump          # their imports
  wine wineboot wineserver            # the Windows builds run under Wine
  Xvfb xdotool                        # the windowed setup seen and clicked on a screen without display
  convert compare import              # its pictures and screenshots (ImageMagick)
  gzip zip unzip cmp)
if("$ENV{CI}" STREQUAL "true")
  foreach(tool IN LISTS NC_ORACLE_TOOLS)
    # The PATH alone, as the tests run them.
    find_program(found_tool ${tool} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT found_tool)
      message(FATAL_ERROR "missing oracle under CI: ${tool} is not on the PATH "
                          "(tools/install-deps.sh installs every tool the tests use)")
    endif()
    unset(found_tool)
  endforeach()
endif()
