# Cross build for 64-bit Windows (Debian's g++-mingw-w64-x86-64-posix), run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DENTAKU_TARGET_TRIPLE x86_64-w64-mingw32)
set(DENTAKU_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
