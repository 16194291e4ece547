# Cross toolchain for the 32-bit Windows build (mingw-w64, posix threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# Doubles in SSE2 registers, as the 64-bit and native builds compute them. Left to
# its default, i686 code keeps doubles in the x87 unit's 80-bit registers and rounds
# them only when they are stored: a time of day returned unrounded, less the same
# time stored a moment before, can then come out below zero, and an integer compared
# with a double near 2^53 compares differently in each direction. The flags reach
# every target of this build, GoogleTest and the tools included: the top-level
# CMakeLists.txt adds them before any target (a variable rather than the cached
# flags, so that a build folder configured before this line takes them too). With
# SSE enabled the compiler also realigns the stack at every function entry, so
# callbacks that Windows enters with a 4-byte aligned stack stay safe.
set(ZEMRA_ARCH_OPTIONS -msse2 -mfpmath=sse)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test executables run under Wine; scripts/test provides DISPLAY and WINEPREFIX.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# zclient.exe must depend on no DLL outside Windows: take zlib's static archive,
# not the import library of zlib1.dll that the mingw package also ships.
set(ZLIB_USE_STATIC_LIBS ON)
