# SPDX-License-Identifier: ISC
# What the Linux cross builds share, for the target ADAGIFER_TARGET (a
# GNU triplet such as aarch64-linux-gnu): Debian's cross compilers, the
# target's tree they install, and the static emulator that runs the
# target's programs on this machine, as the processor ADAGIFER_QEMU_CPU
# where one is named.
set(CMAKE_C_COMPILER ${ADAGIFER_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${ADAGIFER_TARGET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ADAGIFER_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program static, the tests too: the emulator then runs each
# without the target's dynamic loader and libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# qemu's user-mode emulators are named for the triplet's machine, every
# 32-bit x86 one i386.
string(REGEX REPLACE "-.*" "" machine ${ADAGIFER_TARGET})
string(REGEX REPLACE "^i[3-6]86$" i386 machine ${machine})
find_program(ADAGIFER_QEMU qemu-${machine}-static)
if(ADAGIFER_QEMU AND ADAGIFER_QEMU_CPU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ADAGIFER_QEMU} -cpu ${ADAGIFER_QEMU_CPU})
elseif(ADAGIFER_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ADAGIFER_QEMU})
endif()
