# Cross-building the setups for 64-bit Windows with Debian's mingw-w64
# compilers (the posix thread model), linked statically: the programs need
# no DLL beyond the system's and the C runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NC_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
