# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686). Programs are
# linked statically so that they run on a bare Windows with no MinGW DLL beside
# them, and the tests run under Wine through CTest.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# NOTEFLIP_WIN_UBSAN=ON adds UndefinedBehaviorSanitizer checks that trap
# (MinGW has no sanitizer runtime, so a fault ends the process at once).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(NOTEFLIP_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Prefix of the MinGW-w64 tools")
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model's
# libstdc++ lacks. Linked statically, the threads library adds no DLL.
set(CMAKE_C_COMPILER ${NOTEFLIP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOTEFLIP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NOTEFLIP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NOTEFLIP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NOTEFLIP_WINE NAMES wine wine-stable)
if(NOTEFLIP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOTEFLIP_WINE})
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

option(NOTEFLIP_WIN_UBSAN "Trap on undefined behaviour in the Windows build" OFF)
if(NOTEFLIP_WIN_UBSAN)
  set(CMAKE_C_FLAGS_INIT "-fsanitize=undefined -fsanitize-undefined-trap-on-error")
  set(CMAKE_CXX_FLAGS_INIT "-fsanitize=undefined -fsanitize-undefined-trap-on-error")
endif()
