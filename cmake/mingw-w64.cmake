# What both mingw-w64 toolchain files share; they set MINGW_TRIPLET and include this.
# The -posix compilers: the win32 thread model has no std::thread, std::mutex or
# std::condition_variable, which hubserve's thread layer is built on.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads linked in, so an .exe needs only the DLLs that
# come with Windows and can be copied to a machine on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GCC 12's -Wrestrict warns falsely inside libstdc++'s std::string concatenation when it
# inlines it (GCC bug 105329), which this release of mingw-w64's compilers does at -O3.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
