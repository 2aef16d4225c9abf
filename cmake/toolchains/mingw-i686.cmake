# Cross build for 32-bit Windows (Debian's g++-mingw-w64-i686-posix), run under
# Wine's 32-bit loader (wine32, an i386 package).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DENTAKU_TARGET_TRIPLE i686-w64-mingw32)
set(DENTAKU_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
