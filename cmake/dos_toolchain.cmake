# SPDX-License-Identifier: MIT
# Tiny-model DOS .COM programs from the host's g++ in -m16 mode: freestanding, no libraries,
# linked by ld with our own script and cut to a flat binary by objcopy.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(BOARD_DOS_OBJCOPY objcopy REQUIRED)

# The link (cmake/dos/CMakeLists.txt) writes NAME.COM.elf (or NAME.EXE.elf) with the target's
# linker script in its link flags; board_add_com_program and board_add_exe_program cut the
# program out of it.
# -march=i386: DOSBox's processor has no CMOV or SSE. min-pagesize=0: constant far addresses
# are not null-page accesses. No loop-to-memset rewriting: memset itself is a loop. Arguments
# in registers (-mregparm=3) make the code about 7% smaller; cmake/dos/CMakeLists.txt adds
# the optimisation for size.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mtune=i386 -mpreferred-stack-boundary=2 -mno-red-zone -ffreestanding \
-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables \
-fno-threadsafe-statics -fno-stack-protector -fno-pic -fno-pie \
-fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections \
--param=min-pagesize=0 -Os -mregparm=3")

