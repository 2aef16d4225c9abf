# Cross build for 32-bit Windows (Debian's g++-mingw-w64-i686-posix), run under
# Wine's 32-bit loader (wine32, an i386 package).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DENTAKU_TARGET_TRIPLE i686-w64-mingw32)
set(DENTAKU_WINE_LOADER wine)
# Doubles in SSE2 registers, rounded to 53 bits at every operation as on every
# other target, not in the x87's wider ones (long double stays on the x87).
# Windows 8 and later need SSE2, so every processor Windows 10 runs on has it.
# The stack is realigned where SSE2 values are kept on it: 32-bit Windows
# calls back (window procedures, thread starts) with 4-byte alignment only.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
