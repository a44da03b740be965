# SPDX-License-Identifier: MIT
# The DOS programs, built as a project of their own with the DOS toolchain when the host's
# g++ can compile 16-bit freestanding code (it needs the 32-bit library headers of
# g++-multilib). A separate project keeps the host's sanitizer and warning flags out.
include(ExternalProject)

set(BOARD_DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/dos)
option(BOARD_DOS "Build the DOS programs (MOKTAP.EXE, ZENDUP.EXE); OFF leaves them out" ON)
set(BOARD_DOS_BUILD OFF)
if(BOARD_DOS)
  # Only g++ compiles 16-bit code; a tree built with another compiler uses the g++ beside it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(BOARD_DOS_CXX ${CMAKE_CXX_COMPILER})
  else()
    find_program(BOARD_DOS_CXX NAMES g++)
  endif()
  set(probe_result 1)
  if(BOARD_DOS_CXX)
    set(probe_dir ${CMAKE_BINARY_DIR}/dos-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cc "#include <array>\nint Probe() { std::array<int, 2> a{}; return a[1]; }\n")
    execute_process(
      COMMAND ${BOARD_DOS_CXX} -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions
              -c ${probe_dir}/probe.cc -o ${probe_dir}/probe.o
      RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  endif()
  find_program(BOARD_DOS_LD_PROBE ld)
  find_program(BOARD_DOS_OBJCOPY_PROBE objcopy)
  if(NOT probe_result EQUAL 0 OR NOT BOARD_DOS_LD_PROBE OR NOT BOARD_DOS_OBJCOPY_PROBE)
    # The package and the manual pages promise the DOS programs: never leave them out silently.
    message(FATAL_ERROR
            "The DOS programs cannot be built: g++ (${BOARD_DOS_CXX}) cannot compile -m16 "
            "freestanding code, or ld or objcopy is missing. Install g++-multilib and binutils "
            "(bash scripts/setup.sh build), or configure with -DBOARD_DOS=OFF to build without "
            "them.")
  endif()
  set(BOARD_DOS_BUILD ON)
endif()

if(BOARD_DOS_BUILD)
  message(STATUS "DOS programs: built with ${BOARD_DOS_CXX} -m16 into ${BOARD_DOS_OUTPUT_DIR}")
  ExternalProject_Add(
    dos_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/dos
    BINARY_DIR ${CMAKE_BINARY_DIR}/dos-build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos_toolchain.cmake
               -DCMAKE_CXX_COMPILER=${BOARD_DOS_CXX}
               -DBOARD_SOURCE_DIR=${PROJECT_SOURCE_DIR}
               -DBOARD_DOS_OUTPUT_DIR=${BOARD_DOS_OUTPUT_DIR}
               -DBOARD_GENERATED_DIR=${CMAKE_BINARY_DIR}/generated
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD OFF)
  # The programs a sysop installs (packaging.cmake puts them into the data directory); the
  # test programs under test/ stay in the build.
  set_property(GLOBAL APPEND PROPERTY BOARD_DOS_PROGRAMS ${BOARD_DOS_OUTPUT_DIR}/MOKTAP.EXE
                                                         ${BOARD_DOS_OUTPUT_DIR}/ZENDUP.EXE)
else()
  message(STATUS "DOS programs: left out (BOARD_DOS=OFF)")
endif()
