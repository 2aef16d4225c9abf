# Cross build for riscv64 Linux (Debian's g++-riscv64-linux-gnu), run under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DENTAKU_TARGET_TRIPLE riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
