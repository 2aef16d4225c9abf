# Shared part of the Windows toolchain files: Debian's mingw-w64 cross
# compiler for DENTAKU_TARGET_TRIPLE in its posix thread model (std::thread,
# std::mutex and the like need it), and Wine to run what is built (tests, the
# discovery of GoogleTest cases).
# Libraries and packages come from the target's tree (/usr/TRIPLE) or from a
# prefix the build names in CMAKE_FIND_ROOT_PATH (a Qt built for the target);
# never from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${DENTAKU_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DENTAKU_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DENTAKU_TARGET_TRIPLE}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${DENTAKU_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc and winpthread linked in,
# so neither a user's machine nor Wine has to find mingw's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine runs the programs in a prefix of the build's own (WINEPREFIX from the
# environment at configure time wins), never the user's ~/.wine.
# DENTAKU_WINE_LOADER names Debian's loader for the target's word size
# (/usr/lib/wine/wine64 from wine64, /usr/lib/wine/wine from wine32).
find_program(DENTAKU_WINE NAMES ${DENTAKU_WINE_LOADER} HINTS /usr/lib/wine)
if(DEFINED ENV{WINEPREFIX})
  set(DENTAKU_WINEPREFIX $ENV{WINEPREFIX})
else()
  set(DENTAKU_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
if(DENTAKU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${DENTAKU_WINEPREFIX} WINEDEBUG=-all
      ${CMAKE_CURRENT_LIST_DIR}/wine-run ${DENTAKU_WINE})
endif()
