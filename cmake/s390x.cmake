# SPDX-License-Identifier: ISC
# Cross-compiles for IBM Z Linux, big-endian, with Debian's cross compiler
# (g++-s390x-linux-gnu), to show that nothing depends on the byte order.
# Where qemu-user-static is installed, the programs built here (the tests
# among them) run under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ADAGIFER_TARGET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
