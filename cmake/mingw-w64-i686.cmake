# 32-bit Windows, the original clients' target, with Debian's mingw-w64
# (g++-mingw-w64-i686-posix):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# No emulator is set: a 64-bit-only Wine (or kernel) cannot run 32-bit programs, so this
# build is checked by compiling it.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
