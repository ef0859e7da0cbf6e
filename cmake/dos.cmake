# SPDX-License-Identifier: ISC
# DOS: a COM image for 386 and later machines in real mode, built by the
# system's own g++ as freestanding 16-bit code and linked by ld with a
# script of its own. Neither libgcc nor a C library is linked: the
# 64-bit libgcc is what -m16 would pick, and the 32-bit one is 32-bit code.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(ADAGIFER_DOS ON)

# i386, not the default: later instructions (cmov among them) hang on the
# machines and emulators that DOS runs on.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie \
-fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables \
-fno-threadsafe-statics -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT -m16)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections,--build-id=none,--no-warn-rwx-segments")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
