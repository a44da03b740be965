# SPDX-License-Identifier: MIT
# Cross build of the 32-bit Windows console programs with mingw-w64 (POSIX threads runtime).
set(mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)

# Without wine's 32-bit loader a 32-bit program prints nothing and exits 0 under wine, so every
# test would pass without running.
if(NOT EXISTS /usr/lib/wine/wine)
  message(FATAL_ERROR "wine32 is missing (/usr/lib/wine/wine): the 32-bit tests cannot run")
endif()
