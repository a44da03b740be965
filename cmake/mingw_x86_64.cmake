# SPDX-License-Identifier: MIT
# Cross build of the 64-bit Windows console programs with mingw-w64 (POSIX threads runtime).
set(mingw_triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)
