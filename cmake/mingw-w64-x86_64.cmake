# Cross build for 64-bit Windows with Debian's MinGW-w64 (x86_64): the same as
# the 32-bit one, for the plugins (DAWs on Windows are 64-bit programs).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(NOTEFLIP_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Prefix of the MinGW-w64 tools")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
