# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, GCC 12).
# CORVANTA_WINDOWS_DEPS names the dependency cache (scripts/windows deps); it is searched like a sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT CORVANTA_WINDOWS_DEPS AND DEFINED ENV{CORVANTA_WINDOWS_DEPS})
  set(CORVANTA_WINDOWS_DEPS $ENV{CORVANTA_WINDOWS_DEPS})
endif()
# Try-compile projects see only the environment; pass the cache path on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANTA_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(CORVANTA_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${CORVANTA_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${CORVANTA_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the cache's .pc files, never the build machine's.
if(CORVANTA_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${CORVANTA_WINDOWS_DEPS}/lib/pkgconfig:${CORVANTA_WINDOWS_DEPS}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

