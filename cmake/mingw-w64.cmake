# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads
# flavour, for std::thread and std::mutex) and runs what it builds under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# VORN_WINDOWS_PREFIXES (environment, ';'-separated) names the install folders
# of the cross-built libraries (scripts/build-windows sets it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORN_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VORN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORN_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VORN_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORN_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_TRIPLET})
if(DEFINED ENV{VORN_WINDOWS_PREFIXES})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VORN_WINDOWS_PREFIXES})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VORN_WINE NAMES wine64 wine)
if(VORN_WINE)
  # Through tests/windows/wine-run, which tries again a start Wine failed.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run ${VORN_WINE})
endif()
