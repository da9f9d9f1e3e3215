# Cross-building the Windows program on Debian with MinGW-w64 (x86-64, POSIX
# threads):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake -DTARVEL_WIN_PREFIX=<deps> ...
# TARVEL_WIN_PREFIX is where scripts/build-windows.sh installed wxMSW, libharu,
# TinyXML, zlib, libpng, libjpeg, GoogleTest and Google Benchmark built for
# Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVEL_MINGW}-windres)
set(CMAKE_AR ${TARVEL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARVEL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The prefix travels into try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEL_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TARVEL_MINGW})
if(TARVEL_WIN_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARVEL_WIN_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW runtime (libgcc, libstdc++, winpthread) is linked into every
# executable and DLL, so none of them needs a MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
