# SPDX-License-Identifier: ISC
# Cross-compiles for 32-bit ARM Linux with hardware floating point, the
# system of Raspberry Pi OS's 32-bit release, with Debian's cross
# compiler (g++-arm-linux-gnueabihf). Where qemu-user-static is
# installed, the programs built here (the tests among them) run under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ADAGIFER_TARGET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
