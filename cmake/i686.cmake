# SPDX-License-Identifier: ISC
# Cross-compiles for 32-bit x86 Linux with Debian's cross compiler
# (g++-i686-linux-gnu): long and size_t of 32 bits, which nothing may
# take for 64. Where qemu-user-static is installed, the programs built
# here (the tests among them) run under it, on a Pentium II: Debian's
# i386 is for the i686 and later.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ADAGIFER_TARGET i686-linux-gnu)
set(ADAGIFER_QEMU_CPU pentium2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
