# Cross-build for 64-bit Windows with the mingw-w64 compilers of Debian
# (g++-mingw-w64-x86-64-posix: the POSIX thread model, so std::thread works).
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXLO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXLO_MINGW_TRIPLE}-windres)

# Libraries and packages come from the cross tree (and from prefixes given
# with CMAKE_PREFIX_PATH, such as a GoogleTest built for this target);
# programs that run during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VEXLO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Every executable stands alone: the C and C++ runtimes and the thread
# library are linked in, so there is no DLL to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine when it is there.
find_program(VEXLO_WINE NAMES wine wine64)
if(VEXLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXLO_WINE})
endif()
