# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The -posix compilers: the default
# (win32-thread) ones of GCC 12 have no std::thread, std::mutex or std::condition_variable,
# though find_package(Threads) reports threads found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# Headers and libraries of the target only, from the compiler's own sysroot and whatever prefix
# the build adds to CMAKE_FIND_ROOT_PATH; programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
