# SPDX-License-Identifier: ISC
# Cross-compiles for 32-bit ARM Linux as Raspberry Pi OS's 32-bit system
# runs it, on every Pi from the Zero and 1 (ARM1176, ARMv6) on. Debian's
# armhf libraries are ARMv7, which the ARM1176 cannot run; its armel
# cross compiler (g++-arm-linux-gnueabi) builds for ARMv5T with
# floating point in software. The programs are static, so the system's
# floating-point calling convention is never met: the package is for
# armhf, the architecture Raspberry Pi OS installs. Where
# qemu-user-static is installed, the programs built here (the tests
# among them) run under it as on the ARM1176.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ADAGIFER_TARGET arm-linux-gnueabi)
set(ADAGIFER_QEMU_CPU arm1176)
set(ADAGIFER_DEBIAN_ARCHITECTURE armhf)
# GCC notes that ARM passed some arguments otherwise before GCC 7.1:
# nothing here links with code of such a compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
