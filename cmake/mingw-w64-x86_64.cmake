# Cross-building for 64-bit Windows with mingw-w64 (the POSIX-thread variant
# of Debian's g++-mingw-w64-x86-64-posix).
#
# The programs are linked statically, so they need nothing beyond the system's
# own DLLs. Where Wine is installed, tests built here run under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DF_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${DF_MINGW_PREFIX}-g++-posix
                                      ${DF_MINGW_PREFIX}-g++ REQUIRED)
# GoogleTest, built from source for the tests, also enables C.
find_program(CMAKE_C_COMPILER NAMES ${DF_MINGW_PREFIX}-gcc-posix
                                    ${DF_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DF_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's Wine keeps its 64-bit loader out of PATH.
find_program(DF_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT DF_WINE)
  find_program(DF_WINE NAMES wine64 wine)
endif()
if(DF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DF_WINE})
endif()
