# What the two mingw-w64 tool-chain files share; NC_MINGW_PREFIX names the
# target's tool prefix.
set(CMAKE_C_COMPILER ${NC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NC_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(NC_CCACHE ccache)
if(NC_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${NC_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${NC_CCACHE})
endif()
# The C++ runtime, libgcc and the thread library go into every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
