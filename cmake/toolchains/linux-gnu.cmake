# Shared part of the cross toolchain files: Debian's cross compiler for
# DENTAKU_TARGET_TRIPLE, and qemu-user to run what is built (tests, the
# discovery of GoogleTest cases, build-time tools).
# Libraries and packages come from the target's cross tree
# (/usr/TRIPLE, from g++-TRIPLE) or from Debian's multiarch directories
# (/usr/lib/TRIPLE, from packages of that architecture); never from the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${DENTAKU_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DENTAKU_TARGET_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${DENTAKU_TARGET_TRIPLE})

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${DENTAKU_TARGET_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: the target's dynamic loader and libc come from the cross tree; what is
# not there (multiarch Qt) is found in the host's /usr/lib/TRIPLE.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${DENTAKU_TARGET_TRIPLE})
