# SPDX-License-Identifier: ISC
# The Linux cross builds, for the target ADAGIFER_TRIPLET (a GNU triplet
# such as aarch64-linux-gnu, which the preset gives as a cache variable):
# Debian's cross compiler of that name, the target's tree it installs,
# every program static (unless ADAGIFER_STATIC is OFF), and the static
# emulator that runs the target's programs on this machine, as the
# processor ADAGIFER_QEMU_CPU where one is named.
if(NOT ADAGIFER_TRIPLET)
  message(FATAL_ERROR "cmake/linux-cross.cmake builds for the GNU triplet ADAGIFER_TRIPLET: "
                      "configure with -DADAGIFER_TRIPLET=aarch64-linux-gnu, or another")
endif()
# The checks CMake compiles in projects of their own read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ADAGIFER_TRIPLET ADAGIFER_QEMU_CPU ADAGIFER_STATIC)

# Each triplet's machine as the kernel and as qemu's user-mode emulators
# name it.
set(machines
  aarch64 aarch64    alpha alpha      arm arm          hppa hppa
  i686 i386          m68k m68k        mips64el mips64el mipsel mipsel
  powerpc ppc        powerpc64 ppc64  powerpc64le ppc64le
  riscv64 riscv64    s390x s390x      sh4 sh4          sparc64 sparc64)
string(REGEX REPLACE "-.*" "" machine ${ADAGIFER_TRIPLET})
list(FIND machines ${machine} at)
math(EXPR odd "${at} % 2")
if(at LESS 0 OR odd)
  message(FATAL_ERROR "${ADAGIFER_TRIPLET}: no machine of that name in cmake/linux-cross.cmake")
endif()
math(EXPR at "${at} + 1")
list(GET machines ${at} qemumachine)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${machine})
find_program(ADAGIFER_CROSS_CXX ${ADAGIFER_TRIPLET}-g++)
if(NOT ADAGIFER_CROSS_CXX)
  message(FATAL_ERROR "No ${ADAGIFER_TRIPLET}-g++ found: install g++-${ADAGIFER_TRIPLET} "
                      "(Debian's cross compiler)")
endif()
set(CMAKE_C_COMPILER ${ADAGIFER_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ADAGIFER_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ADAGIFER_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program static, the tests too: the emulator then runs each
# without the target's dynamic loader and libraries. Where an emulator
# runs only dynamic programs, it takes those from the target's tree.
set(emulated)
if(NOT DEFINED ADAGIFER_STATIC OR ADAGIFER_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
else()
  set(emulated -L /usr/${ADAGIFER_TRIPLET})
endif()
if(machine STREQUAL arm)
  # GCC notes that ARM passed some arguments otherwise before GCC 7.1:
  # nothing here links with code of such a compiler.
  set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
endif()

find_program(ADAGIFER_QEMU qemu-${qemumachine}-static)
if(ADAGIFER_QEMU_CPU)
  list(APPEND emulated -cpu ${ADAGIFER_QEMU_CPU})
endif()
if(ADAGIFER_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ADAGIFER_QEMU} ${emulated})
endif()
